/*
 * Runs a hazard through numbered states: 0 idle, 1 to 3 arming, 4 to 6 striking, 7 to 9 resetting.
 * Track 2 holds the function of the current phase and Enter switches it, while the message
 * function on track 0 takes requests, frees hit slots and eases the animation speed even when
 * track 2 is clear. Once a cycle is under way, activations and stops only change flags and counts,
 * which the phase functions read where they can leave. Two slots remember who was hit, so a
 * lasting touch does not hurt again at once. Init has to run before Init2, which may start the
 * cycle.
 */
#include "GameScripts/LevelContent/IO_Traps.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/IO_TrapKinds.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }
constexpr AI_tdst_LayoutInit InitF(float f) { return {0, {f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_ZonesWanted", IO_Traps_mi_ZonesWanted, T::Int},
    {"mf_StrikeStart", IO_Traps_mf_StrikeStart, T::Float},
    {"mi_Cleared", IO_Traps_mi_Cleared, T::Int},
    {"mv_Slide", IO_Traps_mv_Slide, T::Vector},
    {"maf_SlotTimes", IO_Traps_maf_SlotTimes, T::Float, 2},
    {"mo_Slots_0", IO_Traps_mo_Slots, T::Object},
    {"mo_Slots_1", IO_Traps_mo_Slots + 4, T::Object},
    {"mi_State", IO_Traps_mi_State, T::Int},
    {"mi_Pending", IO_Traps_mi_Pending, T::Int},
    {"mf_StateTime", IO_Traps_mf_StateTime, T::Float},
    {"mf_SlideTarget", IO_Traps_mf_SlideTarget, T::Float},
    {"mf_SlideOffset", IO_Traps_mf_SlideOffset, T::Float},
    {"mi_StopAsked", IO_Traps_mi_StopAsked, T::Int},
    {"mi_StopsWhileResetting", IO_Traps_mi_StopsWhileResetting, T::Int},
    {"mf_Speed", IO_Traps_mf_Speed, T::Float, 0, 0, InitF(1.0f)},
    {"mf_Frequency", IO_Traps_mf_Frequency, T::Float},
    {"mf_SpeedTarget", IO_Traps_mf_SpeedTarget, T::Float, 0, 0, InitF(1.0f)},
    {"mo_Activator", IO_Traps_mo_Activator, T::Object},
    {"mv_Sight", IO_Traps_mv_Sight, T::Vector},
    {"mi_Silenced", IO_Traps_mi_Silenced, T::Int},
    {"mv_Home", IO_Traps_mv_Home, T::Vector},
    {"mi_HurtParam", IO_Traps_mi_HurtParam, T::Int},
    {"mf_SlideSpeed", IO_Traps_mf_SlideSpeed, T::Float},
    {"mi_SideCode", IO_Traps_mi_SideCode, T::Int},
    {"mi_Subtype", IO_Traps_mi_Subtype, T::Int},
    {"mo_Weapons_0", IO_Traps_mo_Weapons, T::Object},
    {"mo_Weapons_1", IO_Traps_mo_Weapons + 4, T::Object},
    {"mo_Weapons_2", IO_Traps_mo_Weapons + 8, T::Object},
    {"mi_Trace", IO_Traps_mi_Trace, T::Int},
    {"mi_Kind", IO_Traps_mi_Kind, T::Int},
    {"mi_AttachHit", IO_Traps_mi_AttachHit, T::Int},
    {"mf_SlotLife", IO_Traps_mf_SlotLife, T::Float},
    {"mo_Prop0", IO_Traps_mo_Prop0, T::Object},
    {"mf_ResetDelay", IO_Traps_mf_ResetDelay, T::Float},
    {"mo_Prop1", IO_Traps_mo_Prop1, T::Object},
    {"mi_SilencedApplied", IO_Traps_mi_SilencedApplied, T::Int},
    {"mi_StartActive", IO_Traps_mi_StartActive, T::Int},
    {"mi_PlayArm", IO_Traps_mi_PlayArm, T::Int},
    {"mf_ActiveSpeed", IO_Traps_mf_ActiveSpeed, T::Float, 0, 0, InitF(1.0f)},
    {"mo_Prop2", IO_Traps_mo_Prop2, T::Object},
    {"mf_StrikeDelay", IO_Traps_mf_StrikeDelay, T::Float},
    {"mf_ArmDelay", IO_Traps_mf_ArmDelay, T::Float},
    {"mi_SideB", IO_Traps_mi_SideB, T::Int},
    {"mf_RearmDelay", IO_Traps_mf_RearmDelay, T::Float},
    {"mi_ZonesApplied", IO_Traps_mi_ZonesApplied, T::Int},
    {"mk_owner", IO_Traps_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mi_Frames", IO_Traps_mi_Frames, T::Int},
    {"mi_PlayReset", IO_Traps_mi_PlayReset, T::Int},
    {"mf_Travel", IO_Traps_mf_Travel, T::Float},
    {"mi_SideA", IO_Traps_mi_SideA, T::Int},
    {"mf_Pause", IO_Traps_mf_Pause, T::Float},
};
// clang-format on

constexpr uint32_t kPlayerKey = 0xCC000431u;
// The slot entries of kVars are written out for two elements, so a change here needs the table and
// the buffer offsets changed as well.
constexpr int32_t kSlots = 2;
constexpr int32_t kZone3 = 8;        // bit of zone 3 in the active-zone word
// One shared bit is enough: a word of 0x40 or 0x01 passes, 0x04 does not.
constexpr int32_t kHurtMask = 0x43;  // zone-2 user words of what a trap hurts
constexpr int32_t kCollected = 16;

// The order has to match kRefs, because the same number picks the key there and its resolved value
// in g_refs.
enum : int { kPlayer, kMessages, kActive, kArming, kReset, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_Function, IO_Traps_C_Key_trk_Messages},
    {AI_REF_Function, IO_Traps_C_Key_trk_Active},
    {AI_REF_Function, IO_Traps_C_Key_trk_Arming},
    {AI_REF_Function, IO_Traps_C_Key_trk_Reset},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the resolved references, then looks up the current object's variables. Call it and
// check for null before using Int, Float, Slot, Player or Function; the helpers below rely on
// their caller having done so.
AI_Instance* Trap() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_Traps_C_BufferSize);
}

OBJ_tdst_GameObject* Player() { return AI_pst_LiveObject(g_refs.aul_Values[kPlayer]); }
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }
uint32_t& Slot(int32_t i) { return Var<uint32_t>(IO_Traps_mo_Slots + 4 * i); }
float& SlotTime(int32_t i) { return Elem<float>(IO_Traps_maf_SlotTimes_Data, i); }
OBJ_tdst_GameObject* Weapon(int32_t i) { return AI_pst_LiveObject(Ref(IO_Traps_mo_Weapons + 4 * i)); }

// False when the function could not be resolved, so an empty track 2 never counts as a match.
bool TrackIs(int which) {
    AI_Function* f = Function(which);
    return f && AI_EvalFunc_AITrackGet_C(2) == f;
}

// Only states 1, 4 and 7 install a phase function and only 0 clears the track. The states in
// between are written directly by the phase functions, which keep running. The time stamp is what
// Waited measures from, so a state set without Enter keeps the old stamp unless the caller renews
// it.
void Enter(int32_t s) {
    const int track = s == 1 ? kArming : s == 4 ? kActive : s == 7 ? kReset : -1;
    if (s == 0) AI_EvalFunc_AITrackClear_C(2);
    if (track >= 0) {
        if (AI_Function* f = Function(track)) AI_EvalFunc_AITrackSet_C(2, f);
    }
    Float(IO_Traps_mf_StateTime) = Now();
    Int(IO_Traps_mi_State) = s;
}

bool Waited(float delay) { return AI_EvalFunc_TIMEElapsed_C(Float(IO_Traps_mf_StateTime), delay) != 0; }
bool Ended(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }

void ClearSlots() {
    for (int32_t i = 0; i < kSlots; ++i) {
        Slot(i) = 0;
        SlotTime(i) = 0.0f;
    }
}

// True when the actor took a slot (it was in none and one was free).
bool AddToSlots(OBJ_tdst_GameObject* actor) {
    const uint32_t word = RefOf(actor);
    // The whole table is searched for the actor before a free slot is taken. With slots {empty,
    // A}, a single pass would put A into slot 0 as well and hurt it a second time.
    for (int32_t i = 0; i < kSlots; ++i)
        if (Slot(i) == word) return false;
    for (int32_t i = 0; i < kSlots; ++i) {
        if (Slot(i) == 0) {
            Slot(i) = word;
            SlotTime(i) = Now();
            return true;
        }
    }
    // Both slots are held by others: a third character is not hurt until one of them expires or is
    // cleared.
    return false;
}

// Needs the trap's variables. The sender is the trap itself, while the second object is what
// touched the character: a weapon, or the trap again.
AI_Message HurtMessage(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* hitter) {
    AI_Message m = LevelObj_Message(1, 0, me);
    m.pst_Object2 = hitter;
    const int32_t kind = Int(IO_Traps_mi_Kind);
    m.f_Value1 = IO_TrapKinds_fDamage(kind);
    m.i_Param = kind == 3 || kind == 8 ? Int(IO_Traps_mi_HurtParam) : 0;
    IO_TrapKinds_HurtVectors(me, hitter, &m);
    // Packs subtype and side into one number. Subtype 2 with side code 1 gives 33 + 513 * 4096 =
    // 2101281 (0x201021). The bias of 512 keeps side codes down to -512 from going negative, and a
    // subtype above 255 would spill into the side part, since 256 * 16 + 1 is already 4097.
    m.i_Id = (Int(IO_Traps_mi_Subtype) * 16 + 1) + (Int(IO_Traps_mi_SideCode) + 512) * 4096;
    return m;
}

// Hurts each character the zone of `hitter` touches that is not in a slot
// yet; true when anything was collected.
bool HitWith(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* hitter, int32_t include, int32_t type, bool attach) {
    uint32_t found[kCollected] = {};
    // The count is clamped to the buffer, so neither a negative nor a too large result can take
    // the loop outside the array.
    const int32_t n = std::clamp(AI_EvalFunc_COLObjectsCollect_C(hitter, found, 3, 2, include, 0, type), 0, kCollected);
    for (int32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* actor = AI_pst_LiveObject(found[i]);
        if (!actor || !(AI_EvalFunc_COLZDEValueGet_C(actor, 2) & kHurtMask)) continue;
        // Attaching comes before the slot test, so a character that already holds a slot is made a
        // child of the trap again but gets no second message. The father is the trap even when a
        // weapon did the touching.
        if (attach) AI_EvalFunc_OBJFatherSet_C(actor, me);
        if (!AddToSlots(actor)) continue;
        AI_Message m = HurtMessage(me, hitter);
        AI_EvalFunc_MSGSend_C(actor, &m);
    }
    return n > 0;
}

// Tests the trap's own zones first, and its weapons only if those collected nothing.
void HitDetection(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* player = Player();
    if (!player) return;
    const MATH_tdst_Vector d = Sub(Position(player), Position(me));
    // Skips the collision queries unless the player is near: squared horizontal distance below the
    // kind's squared reach, and less than 10 apart in height. Other characters are therefore hurt
    // only while the player is in range. The negated comparisons also reject a distance that is
    // not a number.
    if (!(d.x * d.x + d.y * d.y < IO_TrapKinds_fReach2(Int(IO_Traps_mi_Kind))) || !(std::fabs(d.z) < 10.0f)) return;
    // Characters: custom bit 1 or 2.
    if (HitWith(me, me, 0x3, 1, false)) return;
    for (int32_t i = 0; i < 3; ++i)
        if (OBJ_tdst_GameObject* w = Weapon(i)) HitWith(me, w, -1, 0, Int(IO_Traps_mi_AttachHit) != 0);
}

// Moves the speed towards its target by 0.5 times the frame time, so a frame time of 0.04 changes
// it by 0.02. The min and max land exactly on the target, which is what lets the equality test
// above the step end the easing. The layer gets speed times the action's own frequency as kept by
// StartAction.
void EaseSpeed(OBJ_tdst_GameObject* me) {
    float& speed = Float(IO_Traps_mf_Speed);
    const float target = Float(IO_Traps_mf_SpeedTarget);
    if (speed == target) return;
    const float step = 0.5f * AI_EvalFunc_TIMEFrameGet_C();
    speed = speed < target ? std::min(speed + step, target) : std::max(speed - step, target);
    speed = std::max(speed, 0.0f);
    AI_EvalFunc_ANILayerFrequencySet_C(me, 0, speed * Float(IO_Traps_mf_Frequency));
}

// Lets go of the characters in the slots but leaves the slots filled, so a released one is not
// hurt again before its slot expires or message 752 clears it.
void Release(OBJ_tdst_GameObject* me) {
    for (int32_t i = 0; i < kSlots; ++i) {
        OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Slot(i));
        if (!actor) continue;
        const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(actor);
        OBJ_tdst_GameObject* father = link ? link->pst_Father : nullptr;
        // Needed before the comparisons below: a missing weapon is null too, and a character
        // without a father would match it.
        if (!father) continue;
        // A character that has since been attached to something else is left where it is.
        if (father == me || father == Weapon(0) || father == Weapon(1) || father == Weapon(2))
            AI_EvalFunc_OBJFatherDetach_C(actor);
    }
}

// Starts the cycle from idle. During a cycle it matters only if a stop was asked: while arming or
// striking it cancels that stop, and while resetting it is counted in mi_Pending, so that state 9
// arms again instead of going idle.
void ActivateHere(uint32_t v) {
    if (Int(IO_Traps_mi_State) != 0) {
        if (!Int(IO_Traps_mi_StopAsked)) return;
        Int(IO_Traps_mi_StopsWhileResetting) = 0;
        if (TrackIs(kArming) || TrackIs(kActive)) {
            Int(IO_Traps_mi_StopAsked) = 0;
            return;
        }
        Int(IO_Traps_mi_Pending) += 1;
        return;
    }
    // Without an activator the player's reference stands in.
    Ref(IO_Traps_mo_Activator) = v != 0 ? v : g_refs.aul_Values[kPlayer];
    Int(IO_Traps_mi_StopAsked) = 0;
    Enter(1);
    Int(IO_Traps_mi_Pending) += 1;
}

// The first stop raises the flag and drops the requests counted so far; the phase functions act on
// it later. A further stop during the reset drops an activation that came in between, so the last
// request wins: stop, activate, stop ends idle.
void StopHere() {
    if (Int(IO_Traps_mi_State) == 0) return;
    if (Int(IO_Traps_mi_StopAsked)) {
        Int(IO_Traps_mi_StopsWhileResetting) += 1;
        if (TrackIs(kReset)) Int(IO_Traps_mi_Pending) = 0;
    } else {
        Int(IO_Traps_mi_StopAsked) = 1;
        Int(IO_Traps_mi_Pending) = 0;
    }
}

}  // namespace

const AI_tdst_ModelLayout IO_Traps_gst_Layout = {"IO_Traps", 0, IO_Traps_C_BufferSize, kVars};

bool IO_Traps_bIsTrap(const OBJ_tdst_GameObject* object) {
    const AI_Instance* instance = object ? AI_pst_GetInstance(object) : nullptr;
    return instance && AI_b_InstanceCarriesLayout(instance, IO_Traps_gst_Layout);
}

// The context makes Trap() look at this object's variables instead of the caller's. An object
// without them still gets a plain hurt message, so the output is filled whenever it is not null.
void IO_Traps_fn_BuildHurtMessage(OBJ_tdst_GameObject* trap, AI_Message* out, OBJ_tdst_GameObject* actor) {
    (void)actor;
    AI_ProcedureContext context(trap);
    if (!out) return;
    if (!Trap()) {
        *out = LevelObj_Message(1, 0, trap);
        return;
    }
    *out = HurtMessage(trap, trap);
}

void IO_Traps_fn_Activate(OBJ_tdst_GameObject* trap, uint32_t activator) {
    AI_ProcedureContext context(trap);
    if (Trap()) ActivateHere(activator);
}

void IO_Traps_fn_Stop(OBJ_tdst_GameObject* trap) {
    AI_ProcedureContext context(trap);
    if (Trap()) StopHere();
}

// Switches zone 3 on the trap and its live weapons together. Wanted and applied are both written,
// otherwise the follow track would see a difference and undo or repeat the change.
void IO_Traps_fn_SetZones(OBJ_tdst_GameObject* trap, int32_t on) {
    AI_ProcedureContext context(trap);
    if (!Trap()) return;
    AI_EvalFunc_COLZDEActiveSet_C(trap, on ? kZone3 : 0, on ? 0 : kZone3);
    for (int32_t i = 0; i < 3; ++i)
        if (OBJ_tdst_GameObject* w = Weapon(i)) AI_EvalFunc_COLZDEActiveSet_C(w, on ? kZone3 : 0, on ? 0 : kZone3);
    Int(IO_Traps_mi_ZonesWanted) = on ? 1 : 0;
    Int(IO_Traps_mi_ZonesApplied) = on ? 1 : 0;
}

void IO_Traps_fn_StartAction(OBJ_tdst_GameObject* trap, int32_t action) {
    AI_ProcedureContext context(trap);
    if (!Trap()) return;
    AI_EvalFunc_ACTActionSet_C(trap, action);
    // The frequency is read after the action is set and before it is scaled, so it is the new
    // action's own. With 2.0 and a speed of 0.5 the layer runs at 1.0; when the speed later eases
    // to 0.75, EaseSpeed can set 1.5 without compounding.
    Float(IO_Traps_mf_Frequency) = AI_EvalFunc_ANILayerFrequencyGet_C(trap, 0);
    AI_EvalFunc_ANILayerFrequencySet_C(trap, 0, Float(IO_Traps_mf_Frequency) * Float(IO_Traps_mf_Speed));
}

void IO_Traps_fn_SaveState(OBJ_tdst_GameObject* trap) {
    AI_ProcedureContext context(trap);
    if (!Trap()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_Traps_mk_owner)), LevelObj_sz_NoOwnerTraps)) return;
    // A trap that was asked to stop is stored as idle, so loading does not start it again.
    LevelObj_StoreInt(Int(IO_Traps_mi_StopAsked) ? 0 : Int(IO_Traps_mi_State));
}

// The cycle is not resumed where it was: a stored 5 starts over at state 1, with the player as
// activator. A trap that starts active is left to Init2, which activates it anyway.
void IO_Traps_fn_RestoreState(OBJ_tdst_GameObject* trap) {
    AI_ProcedureContext context(trap);
    if (!Trap()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_Traps_mk_owner)), nullptr)) return;
    int32_t state = 0;
    if (!LevelObj_bReadInt(&state)) return;
    // Only a state of the cycle restarts it; anything else leaves it idle.
    if (!Int(IO_Traps_mi_StartActive) && state >= 1 && state <= 9) ActivateHere(0);
}

// Handles every waiting message before the slots and the speed, so a clear or a new hurt parameter
// takes effect in the same run.
int32_t IO_Traps_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Trap()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 110) {
            ActivateHere(RefOf(m.pst_Object2.get()));
        } else if (m.i_Type == 111) {
            StopHere();
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            IO_Traps_fn_SaveState(me);
        } else if (m.i_Type == 2) {
            switch (m.i_Id) {
                case 213: IO_Traps_fn_SetZones(me, 1); break;
                case 214: IO_Traps_fn_SetZones(me, 0); break;
                case 750: Release(me); break;
                case 751: Int(IO_Traps_mi_HurtParam) = m.i_Param; break;
                case 752: ClearSlots(); break;
                case 753: IO_TrapKinds_Burst(me, m.i_Param); break;
                default: break;
            }
        }
    }
    const float life = Float(IO_Traps_mf_SlotLife);
    for (int32_t i = 0; i < kSlots; ++i) {
        // Once its lifetime is over the character's slot is free, and the next touch hurts it
        // again.
        if (AI_EvalFunc_TIMEElapsed_C(SlotTime(i), life)) {
            Slot(i) = 0;
            SlotTime(i) = 0.0f;
        }
    }
    EaseSpeed(me);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Traps_trk_Arming() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Trap()) return AI_C_CodeCompiledEnd;
    // The first eight runs only count. Nothing in the cycle resets the counter, so later armings
    // skip this; the arm delay already runs meanwhile, because Enter stamped the time.
    if (Int(IO_Traps_mi_Frames) < 8) {
        Int(IO_Traps_mi_Frames) += 1;
        return AI_C_CodeCompiledEnd;
    }
    const int32_t kind = Int(IO_Traps_mi_Kind);
    int32_t& state = Int(IO_Traps_mi_State);
    if (state == 1) {
        if (!Waited(Float(IO_Traps_mf_ArmDelay))) return AI_C_CodeCompiledEnd;
        if (kind == 1) {
            // Kind 1 can wait here for as long as nobody comes near, so a stop has to be honoured
            // at this point. Nothing has been set off yet, and it goes idle without a reset.
            if (Int(IO_Traps_mi_StopAsked)) {
                state = 0;
                Int(IO_Traps_mi_StopAsked) = 0;
                AI_EvalFunc_AITrackClear_C(2);
                return AI_C_CodeCompiledEnd;
            }
            if (!IO_TrapKinds_bProximity(me)) return AI_C_CodeCompiledEnd;
            IO_Traps_fn_SetZones(me, 1);
        }
        IO_TrapKinds_ArmingEffect(me);
        if (Int(IO_Traps_mi_PlayArm)) {
            IO_Traps_fn_StartAction(me, IO_Traps_C_Action_Arm);
            state = 2;
        } else {
            state = 3;
            Float(IO_Traps_mf_StateTime) = Now();
        }
    } else if (state == 2) {
        if (kind == 4) HitDetection(me);
        if (Ended(me)) {
            state = 3;
            Float(IO_Traps_mf_StateTime) = Now();
        }
    } else if (state == 3) {
        // A stop asked in states 1 to 3 takes effect here for the other kinds: the arming action
        // plays out, then the reset follows without a strike.
        if (Int(IO_Traps_mi_StopAsked)) {
            Enter(7);
        } else {
            IO_TrapKinds_StartStep(me);
            Enter(4);
        }
    }
    // Not reached while state 1 is still waiting for its delay or, with kind 1, for someone to
    // come near.
    HitDetection(me);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Traps_trk_Active() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Trap()) return AI_C_CodeCompiledEnd;
    const int32_t kind = Int(IO_Traps_mi_Kind);
    int32_t& state = Int(IO_Traps_mi_State);
    float& since = Float(IO_Traps_mf_StateTime);
    const bool side_b = Int(IO_Traps_mi_SideB) != 0, side_a = Int(IO_Traps_mi_SideA) != 0;
    if (state == 4) {
        if (!Waited(Float(IO_Traps_mf_StrikeDelay))) return AI_C_CodeCompiledEnd;
        // Zero marks the time as not yet stamped; state 6 uses it to recognise its first run.
        since = 0.0f;
        Float(IO_Traps_mf_SpeedTarget) = Float(IO_Traps_mf_ActiveSpeed);
        if (side_b)
            IO_Traps_fn_StartAction(me, IO_Traps_C_Action_StrikeB);
        else if (side_a)
            IO_Traps_fn_StartAction(me, IO_Traps_C_Action_StrikeA);
        IO_TrapKinds_StrikeSetup(me);
        state = 5;
    } else if (state == 5) {
        // Repeats the side B strike for as long as the state lasts. Kind 6 is left out because the
        // end of its action is what ends its strike below.
        if (kind != 6 && Int(IO_Traps_mi_SideB) && Ended(me))
            IO_Traps_fn_StartAction(me, IO_Traps_C_Action_StrikeB);
        HitDetection(me);
        const bool over = IO_TrapKinds_bStrikeOver(me);
        if ((Int(IO_Traps_mi_SideA) || (kind == 6 && Int(IO_Traps_mi_SideB))) && Ended(me)) {
            state = 6;
            since = 0.0f;
        }
        // A sliding trap ends its strike only back home (its kind answers
        // so once a stop is asked), so a stop never leaves it out.
        const bool slides = kind == 5 || kind == 8 || kind == 9;
        if ((Int(IO_Traps_mi_StopAsked) && !slides) || over) {
            since = 0.0f;
            state = 6;
        }
    } else if (state == 6) {
        // Done once per pause: the stamp starts the pause, and the zones go off so that the
        // resting trap does not touch anyone. Kind 1 keeps its zones until the reset.
        if (since == 0.0f) {
            since = Now();
            if (kind != 1) IO_Traps_fn_SetZones(me, 0);
        }
        if (!Int(IO_Traps_mi_StopAsked)) {
            if (!Waited(Float(IO_Traps_mf_Pause))) return AI_C_CodeCompiledEnd;
            if (kind == 1) {
                // The speed eases back to normal during the reset instead of jumping.
                Float(IO_Traps_mf_SpeedTarget) = 1.0f;
                Enter(7);
                return AI_C_CodeCompiledEnd;
            }
            if (kind == 6) {
                IO_TrapKinds_SideTest(me);
                IO_Traps_fn_StartAction(me, Int(IO_Traps_mi_SideB) ? 5 : 4);
            } else if (Int(IO_Traps_mi_SideA)) {
                IO_Traps_fn_StartAction(me, 4);
                Int(IO_Traps_mi_HurtParam) = 1;
            }
            // Clears the stamp so the next pause is timed afresh. Going straight to state 5 means
            // that later strikes skip the strike delay and StrikeSetup; the cycle runs 5, 6, 5, 6
            // until a stop.
            since = 0.0f;
            state = 5;
            IO_Traps_fn_SetZones(me, 1);
        } else if (Ended(me)) {
            Float(IO_Traps_mf_SpeedTarget) = 1.0f;
            Enter(7);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Traps_trk_Reset() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Trap()) return AI_C_CodeCompiledEnd;
    const int32_t kind = Int(IO_Traps_mi_Kind);
    int32_t& state = Int(IO_Traps_mi_State);
    if (state == 7) {
        if (!Waited(Float(IO_Traps_mf_ResetDelay))) return AI_C_CodeCompiledEnd;
        IO_TrapKinds_ResetStep(me);
        if (Int(IO_Traps_mi_PlayReset)) {
            IO_Traps_fn_StartAction(me, IO_Traps_C_Action_Reset);
            state = 8;
        } else {
            state = 9;
        }
    } else if (state == 8) {
        if (kind == 4) HitDetection(me);
        if (Ended(me)) {
            state = 9;
            // Makes kind 1's re-arm delay count from the end of the reset action. Without such an
            // action it counts from the entry into state 7: with a reset delay of 1 and a re-arm
            // delay of 3, it arms 2 after the reset step.
            if (kind == 1) Float(IO_Traps_mf_StateTime) = Now();
        }
    } else if (state == 9) {
        IO_Traps_fn_SetZones(me, 0);
        const bool stopped = Int(IO_Traps_mi_StopAsked) != 0;
        if (stopped) {
            IO_TrapKinds_StopStep(me);
            // Has to be cleared before arming again, or state 3 would turn the new cycle straight
            // back into a reset.
            Int(IO_Traps_mi_StopAsked) = 0;
        } else if (kind == 1) {
            // Kind 1 re-arms by itself, leaving the pending count alone.
            if (Waited(Float(IO_Traps_mf_RearmDelay))) Enter(1);
            return AI_C_CodeCompiledEnd;
        }
        if (Int(IO_Traps_mi_Pending) != 0) {
            Enter(1);
            // However many activations were counted during the reset, they give one new cycle.
            Int(IO_Traps_mi_Pending) = 0;
        } else {
            Enter(0);
            AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Carries the props along and applies changes of the silenced and zone variables, so other code
// can request them by writing the variable alone.
int32_t IO_Traps_trk_Follow() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Trap()) return AI_C_CodeCompiledEnd;
    const int32_t kind = Int(IO_Traps_mi_Kind);
    // Taken once, before the applied value is updated, so that the props and the trap itself react
    // to the same change.
    const bool changed = Int(IO_Traps_mi_Silenced) != Int(IO_Traps_mi_SilencedApplied);
    if (kind == 9 || kind == 5) {
        const MATH_tdst_Vector here = Position(me);
        for (int32_t offset : {IO_Traps_mo_Prop0, IO_Traps_mo_Prop1, IO_Traps_mo_Prop2}) {
            // Kind 9 moves only its first prop, kind 5 all three.
            if (kind == 9 && offset != IO_Traps_mo_Prop0) continue;
            OBJ_tdst_GameObject* prop = AI_pst_LiveObject(Ref(offset));
            if (!prop) continue;
            AI_EvalFunc_OBJPosSet_C(prop, &here);
            if (changed)
                AI_EvalFunc_OBJVisualFlagsSet_C(prop, Int(IO_Traps_mi_Silenced) ? 0x40000u : 0u,
                                                Int(IO_Traps_mi_Silenced) ? 0u : 0x40000u);
        }
    }
    if (changed) {
        IO_TrapKinds_Silence(me, Int(IO_Traps_mi_Silenced));
        Int(IO_Traps_mi_SilencedApplied) = Int(IO_Traps_mi_Silenced);
    }
    // SetZones stores 0 or 1 in both variables, so a request of 2, for example, is applied once
    // and then matches.
    if (Int(IO_Traps_mi_ZonesWanted) != Int(IO_Traps_mi_ZonesApplied))
        IO_Traps_fn_SetZones(me, Int(IO_Traps_mi_ZonesWanted));
    return AI_C_CodeCompiledEnd;
}

// Puts the variables into their idle state. It must not run after Init2: that would set the state
// to 0 while track 2 is still running a phase.
int32_t IO_Traps_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!Trap()) return AI_C_CodeCompiledEnd;
    const int32_t kind = Int(IO_Traps_mi_Kind);
    if (kind == 5 || kind == 8 || kind == 9) {
        IO_TrapKinds_Silence(me, 1);
        Int(IO_Traps_mi_Silenced) = 1;
        // Silenced by the call above, so the applied value is set too and the follow track does
        // not do it again.
        Int(IO_Traps_mi_SilencedApplied) = 1;
    }
    Int(IO_Traps_mi_State) = 0;
    Int(IO_Traps_mi_Cleared) = 0;
    Vec(IO_Traps_mv_Home) = Position(me);
    Vec(IO_Traps_mv_Sight) = Sight(me);
    Ref(IO_Traps_mo_Activator) = 0;
    // Stays 2 until message 751 changes it or a repeated side A strike sets it to 1.
    Int(IO_Traps_mi_HurtParam) = 2;
    if (AI_EvalFunc_OBJIdentityFlagsTest_C(me, 0x400)) AI_EvalFunc_COLZDEValueSet_C(me, 3, 8);
    for (int32_t i = 0; i < 3; ++i) Ref(IO_Traps_mo_Weapons + 4 * i) = 0;
    Int(IO_Traps_mi_ZonesWanted) = 0;
    Int(IO_Traps_mi_ZonesApplied) = 0;
    if (AI_EvalFunc_OBJIdentityFlagsTest_C(me, OBJ_C_IdentityFlag_Anims))
        IO_Traps_fn_StartAction(me, IO_Traps_C_Action_Idle);
    return AI_C_CodeCompiledEnd;
}

// Installs the message function, so requests are handled only from here on. If the restore has
// already started the cycle, the activation below finds it running and changes nothing.
int32_t IO_Traps_trk_Init2() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Trap()) return AI_C_CodeCompiledEnd;
    IO_Traps_fn_RestoreState(me);
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    if (Int(IO_Traps_mi_StartActive)) ActivateHere(0);
    return AI_C_CodeCompiledEnd;
}

// Saves the state, then destroys the props and weapons the trap refers to. Each reference is
// zeroed even when its object is already gone, so none is left behind.
int32_t IO_Traps_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Trap()) return AI_C_CodeCompiledEnd;
    IO_Traps_fn_SaveState(me);
    ClearSlots();
    for (int32_t offset : {IO_Traps_mo_Prop0, IO_Traps_mo_Prop1, IO_Traps_mo_Prop2}) {
        if (OBJ_tdst_GameObject* prop = AI_pst_LiveObject(Ref(offset))) AI_EvalFunc_OBJDestroy_C(prop);
        Ref(offset) = 0;
    }
    Ref(IO_Traps_mo_Activator) = 0;
    for (int32_t i = 0; i < 3; ++i) {
        if (OBJ_tdst_GameObject* w = Weapon(i)) {
            // A weapon is taken off its father before it is destroyed.
            AI_EvalFunc_OBJFatherDetach_C(w);
            AI_EvalFunc_OBJDestroy_C(w);
        }
        Ref(IO_Traps_mo_Weapons + 4 * i) = 0;
    }
    return AI_C_CodeCompiledEnd;
}

// Does the same as message 7 with id 1; SaveState checks for the variables itself.
int32_t IO_Traps_trk_Save() {
    IO_Traps_fn_SaveState(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}
