/*
 * Gathers rumble requests into one shared variable block and turns them into at most one hold call
 * and one strength call for each run of the message track. That track first empties the message
 * box; a message either acts at once on an object, the camera or the hero, or changes the block.
 * Then the output step reads the block, clears the emitters' share and ages the pulses last.
 * Emitters write to the same block from their own scripts, and what they add waits there for the
 * next output. Start-up enables the message box and zeroes the block's rumble values, so it
 * belongs before the first message.
 */
#include "GameScripts/GameFlow/PadRumbleManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/GameFlow/EffectObjects.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Input/PadVibration.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr int32_t kPad = 0;
constexpr int32_t kMotor = 2;
constexpr int32_t kMaxStrength = 255;
// A pulse's time is kept above 0 so that it can count once: the output reads the strengths before
// it ages the pulses. A duration of 0.01 s added in a frame of 0.02 s would leave -0.01 and is
// stored as 0.0001.
constexpr float kShortestPulse = 0.0001f;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_GameObject, PadRumbleManager_C_ObjectKey},
    {AI_REF_GameObject, 0xCC000431u},
    {AI_REF_GameObject, 0xCC000403u},
    {AI_REF_GameObject, 0x2E004F22u},
    {AI_REF_GameObject, 0x2E005831u},
    {AI_REF_GameObject, 0x2E005836u},
    {AI_REF_SoundEvent, 0xF006009Cu},
    {AI_REF_GameObject, ExpandingBurst_C_TemplateKey},
};
// Indexes into kRefs and into a cache's values, so a new reference has to go in at the same place
// in both lists.
enum { kRefGameState, kRefManager, kRefPlayer, kRefCamera, kRefEntries30, kRefEntries40a, kRefEntries40b,
       kRefTeleportSound, kRefBurst, kRefCount };
using Cache = AI_tdst_RefCache<kRefCount>;

Cache g_init{kRefs, {}};
Cache g_clear{kRefs, {}};
// Each track refreshes its own cache before it reads it. The teleport and the burst read this one,
// so they must be called from the message track, after its refresh.
Cache g_messages{kRefs, {}};
Cache g_rewind{kRefs, {}};

// The hero's teleport to a checkpoint: a white flash fading out in 1 s, and
// the camera's word that makes it cut to him.
constexpr int32_t kWhite = 0x00FFFFFF;
constexpr int32_t kCameraCutWord = 0x1f0;
constexpr uint32_t kHeroOff = 0x40000;

// The object an effect message works on: the sender, or its bone object
// numbered by the parameter from 1 on.
OBJ_tdst_GameObject* Target(const AI_Message& m) {
    OBJ_tdst_GameObject* sender = m.pst_Sender.get();
    if (sender && m.i_Param >= 1) return AI_EvalFunc_ANIBoneObjectGet_C(sender, m.i_Param);
    return sender;
}

// A visual entry at the second object's place and axes.
void AddEntry(OBJ_tdst_GameObject* generator, OBJ_tdst_GameObject* at) {
    if (!generator) return;
    MATH_tdst_Vector p{}, x{}, y{}, z{};
    AI_EvalFunc_OBJPosGet_C(at, &p);
    AI_EvalFunc_OBJAxisXGet_C(at, &x);
    // The sight direction serves as the Y axis of the entry.
    AI_EvalFunc_OBJSightGet_C(at, &y);
    AI_EvalFunc_OBJAxisZGet_C(at, &z);
    AI_EvalFunc_OBJVisualEntryAdd_C(generator, &p, &x, &y, &z, nullptr);
}

// The flash, the sound and the camera's cut come before the look-up of the hero, so they happen
// even when he is not live. A parameter of -1 keeps him in his present world; another value is
// taken as the world to put him in.
void Teleport(OBJ_tdst_GameObject* me, const AI_Message& m, OBJ_tdst_GameObject* spot) {
    AI_EvalFunc_GFXType25Create_C(me, kWhite, 0.0f, 0.0f, 1.0f);
    AI_EvalFunc_SNDEventPlay_C(me, 2, g_messages.aul_Values[kRefTeleportSound]);
    if (int32_t* cut = CAM_pi_GameStateWord(g_messages.aul_Values[kRefCamera], kCameraCutWord)) *cut = 1;
    OBJ_tdst_GameObject* hero = AI_pst_LiveObject(g_messages.aul_Values[kRefPlayer]);
    if (!hero) return;
    MATH_tdst_Vector p{}, sight{};
    AI_EvalFunc_OBJPosGet_C(spot, &p);
    AI_EvalFunc_OBJSightGet_C(spot, &sight);
    Tarvo_fn_PlaceAt(hero, &p, &sight);
    AI_EvalFunc_OBJReactivate_C(hero);
    // A world that is not loaded leaves him where he is.
    if (m.i_Param != -1) AI_EvalFunc_OBJWorldSet_C(hero, static_cast<uint32_t>(m.i_Param));
    AI_EvalFunc_DYNFlagsSet_C(hero, 0, kHeroOff);
    Tarvo_fn_EnterScriptedState(hero);
}

// The size check covers each offset of the layout, so a caller may read and write the variables
// once this is not null.
AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(self, PadRumbleManager_C_BufferSize) ? self : nullptr;
}

using aivars::Float;
using aivars::Int;
// Takes the offset of an array's first float, past its dimension word, and does not check the
// index: strength 3 lies at 8 + 4 * 3 = 20.
float& Pulse(AI_Instance* self, int32_t data, int32_t i) { return Float(self, data + 4 * i); }

// Rounds to the nearest whole number, halves away from zero: 97.5 gives 98, where a plain cast
// would give 97.
int32_t Round(float v) { return int32_t(std::lround(v)); }

// A count outside 0..10 (a damaged block) counts as full and as none to sum.
int32_t Count(AI_Instance* self) {
    const int32_t n = Int(self, PadRumbleManager_mi_PulseCount);
    // With -1 no pulse is added and no strength is summed; the next ageing then stores a count of
    // 0, after which pulses can be queued again.
    return n < 0 || n > PadRumbleManager_C_MaxPulses ? -1 : n;
}

// The message's integer fields (+0x20, +0x24) as floats.
float IntField(const float& field) {
    // The field is declared as a float but carries the bits of an integer, so the bits are copied
    // and not converted. An integer 200 read directly as a float would be a tiny fraction close to
    // 0.
    int32_t v;
    std::memcpy(&v, &field, sizeof v);
    return float(v);
}

// The burst of 8/20 and 8/22 at the second object's place plus the first
// vector: 8/20 keeps one (moved and restarted by event 13 when it is still
// there, made in the second object's world when not); 8/22 makes a new one
// in the default world, scaled by the first integer field.
void Burst(const AI_Message& m, OBJ_tdst_GameObject* at, AI_Instance* self) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(at, &p);
    // The offset is added along the world's axes; the object's own rotation plays no part.
    p = {p.x + m.st_Vector1.x, p.y + m.st_Vector1.y, p.z + m.st_Vector1.z};
    OBJ_tdst_GameObject* source = AI_pst_LiveObject(g_messages.aul_Values[kRefBurst]);
    if (m.i_Id == 20) {
        uint32_t& kept = aivars::Ref(self, PadRumbleManager_mo_Burst);
        if (OBJ_tdst_GameObject* burst = AI_pst_KeptObject(&kept)) {
            AI_EvalFunc_OBJPosSet_C(burst, &p);
            AI_RunEventCallbacks(burst, 13);
        } else if (source) {
            OBJ_tdst_GameObject* made = AI_EvalFunc_OBJCreateCopy_C(source, &p, at);
            // The script variable is a 32-bit word, so the object is kept as an engine address. A
            // failed copy stores 0, and the next message 20 tries again.
            kept = made ? plat::ToEngineAddress(made) : 0u;
        }
        return;
    }
    if (!source) return;
    OBJ_tdst_GameObject* made = AI_EvalFunc_OBJCreateCopy_C(source, &p, nullptr);
    if (!made) return;
    AI_EvalFunc_OBJWorldReset_C(made);
    ExpandingBurst_fn_ScaleKeys(made, IntField(m.f_Value1));
}

// Writes nothing when the game state's word cannot be found.
void SetPresence(const Cache& cache, int32_t value) {
    if (int32_t* word = CAM_pi_GameStateWord(cache.aul_Values[kRefGameState], GameState_mi_RumbleManagerPresent)) {
        *word = value;
    }
}

}  // namespace

int32_t PadRumbleManager_trk_Init() {
    AI_TrackRefresh(g_init);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    // A wrong key is only reported and start-up goes on. It matters because emitters look the
    // manager up by this key and would not reach an object with another one.
    if (CAM_pst_ObjectRef(g_init.aul_Values[kRefManager]) != me) {
        AI_DiagError("PadRumbleManager : the rumble manager runs on an object of another key.");
    }
    SetPresence(g_init, 1);
    PadRumbleManager_fn_Reset(me);
    return AI_C_CodeCompiledEnd;
}

int32_t PadRumbleManager_trk_ClearPresence() {
    AI_TrackRefresh(g_clear);
    SetPresence(g_clear, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t PadRumbleManager_trk_Messages() {
    AI_TrackRefresh(g_messages);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Message m{};
    // No branch leaves the function from inside the loop, so one message that lacks its object
    // neither holds up the rest nor skips the output below.
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 7 && (m.i_Id == 2 || m.i_Id == 3)) {
            PadRumbleManager_fn_Stop(me);
        } else if (m.i_Type == 8 && m.i_Id == 50) {
            // Both numbers arrive as integers, so the duration is in whole seconds. Half the
            // strength is the discount: one pulse of 200 gives 200, two give 200 + 100 = 300,
            // which the output caps at 255.
            const float strength = IntField(m.f_Value2);
            PadRumbleManager_fn_AddPulse(me, 2, IntField(m.f_Value1), strength, strength * 0.5f);
        } else if (m.i_Type == 8 && m.i_Id == 51) {
            PadRumbleManager_fn_Stop(me);
        } else if (m.i_Type == 8 && m.i_Id == 21) {
            AI_DiagError("PadRumbleManager : effect message 21.");
        } else if (m.i_Type == 8 && (m.i_Id == 1 || m.i_Id == 2)) {
            // The second argument holds the flags to set and the third those to clear, so exactly
            // one of them carries the flag.
            if (OBJ_tdst_GameObject* t = Target(m))
                AI_EvalFunc_OBJVisualFlagsSet_C(t, m.i_Id == 2 ? 0x40000u : 0u, m.i_Id == 1 ? 0x40000u : 0u);
        } else if (m.i_Type == 8 && m.i_Id == 3) {
            if (OBJ_tdst_GameObject* t = Target(m)) AI_EvalFunc_MDFFlagSet_C(t, 0xFFFFFFFFu, -1, 1);
        } else if (m.i_Type == 8 && m.i_Id >= 10 && m.i_Id <= 15) {
            MATH_tdst_Vector first{}, second{0.0f, 0.0f, 0.0f};
            // The result can be ignored because the branch lets through just the ids 10 to 15,
            // which all have a level.
            PadRumbleManager_bShakeLevel(m.i_Id, &first);
            PadRumbleManager_fn_SendCameraShake(me, AI_EvalFunc_VIEWCameraGet_C(0), &first, &second);
        } else if (m.i_Type == 8 && (m.i_Id == 30 || m.i_Id == 31 || m.i_Id == 32 || m.i_Id == 40)) {
            OBJ_tdst_GameObject* at = m.pst_Object2.get();
            if (!at) continue;
            if (m.i_Id == 40) {
                AddEntry(AI_pst_LiveObject(g_messages.aul_Values[kRefEntries40a]), at);
                AddEntry(AI_pst_LiveObject(g_messages.aul_Values[kRefEntries40b]), at);
            } else {
                AddEntry(AI_pst_LiveObject(g_messages.aul_Values[kRefEntries30]), at);
            }
        } else if (m.i_Type == 8 && (m.i_Id == 20 || m.i_Id == 22)) {
            // The block is needed here because message 20 keeps its burst in one of the manager's
            // variables.
            AI_Instance* self = Self(me);
            if (OBJ_tdst_GameObject* at = m.pst_Object2.get(); at && self) Burst(m, at, self);
        } else if (m.i_Type == 8 && m.i_Id == 110) {
            if (OBJ_tdst_GameObject* spot = m.pst_Object2.get()) Teleport(me, m, spot);
        }
    }
    // Runs after the messages, so a pulse queued above already counts in this frame.
    PadRumbleManager_fn_Output(me);
    return AI_C_CodeCompiledEnd;
}

void PadRumbleManager_fn_AddPulse(OBJ_tdst_GameObject* manager, int32_t mode, float duration, float strength,
                                  float discount) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    // This frame is taken off in advance: 0.1 s added in a frame of 0.02 s is stored as 0.08, and
    // the output of the same run ages it to 0.06.
    const float left = std::max(duration - AI_EvalFunc_TIMEFrameGet_C(), kShortestPulse);
    if (mode == 1 || mode == 2) {
        const int32_t n = Count(self);
        // A full table drops the new pulse and leaves the queued ones alone; in mode 2 the hold
        // time below can still rise.
        if (n >= 0 && n < PadRumbleManager_C_MaxPulses) {
            Pulse(self, PadRumbleManager_maf_PulseTime_Data, n) = left;
            Pulse(self, PadRumbleManager_maf_PulseStrength_Data, n) = strength;
            Pulse(self, PadRumbleManager_maf_PulseDiscount_Data, n) = discount;
            Int(self, PadRumbleManager_mi_PulseCount) = n + 1;
        }
    }
    // The hold time is raised and not added to, so overlapping requests last as long as the
    // longest: 0.3 s left and a new 0.2 s stay at 0.3 s.
    if ((mode == 0 || mode == 2) && left > Float(self, PadRumbleManager_mf_HoldTime)) {
        Float(self, PadRumbleManager_mf_HoldTime) = left;
    }
}

// Values last until the next output, which clears them, so an emitter has to call this again for
// each frame it wants to be felt. A kind other than 0 and 1 does nothing.
void PadRumbleManager_fn_AddEmitterValue(OBJ_tdst_GameObject* manager, int32_t kind, int32_t emitter_mode,
                                         float value, float discount) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    int32_t& hold = Int(self, PadRumbleManager_mi_HoldRequest);
    if (kind == 0) {
        if (value != 0.0f) hold = 1;
        return;
    }
    if (kind != 1) return;
    int32_t& owner = Int(self, PadRumbleManager_mi_OwnerMode);
    int32_t& strength = Int(self, PadRumbleManager_mi_Strength);
    // The first strength counts in full and later ones less their discount. With a discount of 20,
    // values of 60 and 50 add up to 60 + 30 = 90.
    const auto add = [&] { strength += strength == 0 ? Round(value) : Round(value - discount); };
    // A free strength, or one owned by mode 2, passes to the caller's mode and still adds up. Once
    // mode 1 owns it, other modes can no longer add to it.
    if (owner == 0 || owner == 2) {
        owner = emitter_mode;
        add();
    } else if (owner == 1) {
        if (emitter_mode == 1) {
            add();
        } else if (Int(self, PadRumbleManager_mi_SecondMode) == 0) {
            // The first emitter of another mode is noted, and its strength is turned into a mere
            // hold request. Further ones in the same frame change nothing.
            Int(self, PadRumbleManager_mi_SecondMode) = emitter_mode;
            if (value != 0.0f && hold == 0) hold = 1;
        }
    }
}

// Looks at the timed hold alone; an emitter's hold request for the frame does not count.
void PadRumbleManager_fn_bIsHolding(OBJ_tdst_GameObject* manager, int32_t* holding) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    *holding = self && Float(self, PadRumbleManager_mf_HoldTime) > 0.0f ? 1 : 0;
}

// The result is set to 0 before the block is checked, so the caller gets a defined value from an
// object without one. The sum is not capped here; the output does that.
void PadRumbleManager_fn_iGetPulseStrength(OBJ_tdst_GameObject* manager, int32_t* strength, int32_t stacked) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    *strength = 0;
    if (!self) return;
    const int32_t n = Count(self);
    for (int32_t i = 0; i < n; ++i) {
        const float s = Pulse(self, PadRumbleManager_maf_PulseStrength_Data, i);
        const float d = Pulse(self, PadRumbleManager_maf_PulseDiscount_Data, i);
        *strength += (i > 0 || stacked) ? Round(s - d) : Round(s);
    }
}

void PadRumbleManager_fn_Reset(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    // The kept burst is not in the list, so a reset does not lose track of it. The arrays are
    // cleared from their first float on, which leaves the dimension words intact.
    for (int32_t offset : {PadRumbleManager_mi_Strength, PadRumbleManager_mi_OwnerMode, PadRumbleManager_mi_SecondMode,
                           PadRumbleManager_mi_HoldRequest, PadRumbleManager_mi_PulseCount,
                           PadRumbleManager_mi_Cleared}) {
        Int(self, offset) = 0;
    }
    Float(self, PadRumbleManager_mf_HoldTime) = 0.0f;
    for (int32_t data : {PadRumbleManager_maf_PulseStrength_Data, PadRumbleManager_maf_PulseDiscount_Data,
                         PadRumbleManager_maf_PulseTime_Data}) {
        for (int32_t i = 0; i < PadRumbleManager_C_MaxPulses; ++i) Pulse(self, data, i) = 0.0f;
    }
}

void PadRumbleManager_fn_Stop(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    // Setting the count to 0 is enough to drop the pulses, as the table is read only up to the
    // count.
    Int(self, PadRumbleManager_mi_PulseCount) = 0;
    Int(self, PadRumbleManager_mi_Cleared) = 0;
    plat::input::PadVibration().Stop();
}

// Reads first, clears next and ages last. Clearing or ageing earlier would lose requests before
// they reached the pad.
void PadRumbleManager_fn_Output(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    plat::input::PadVibrationOutput& out = plat::input::PadVibration();
    if (Int(self, PadRumbleManager_mi_HoldRequest) != 0 || Float(self, PadRumbleManager_mf_HoldTime) > 0.0f) {
        out.Hold(kPad, kMotor);
    }
    int32_t& emitters = Int(self, PadRumbleManager_mi_Strength);
    int32_t pulses = 0;
    // When emitters already give a strength, even the first pulse counts as stacked: emitters at
    // 40 and one pulse of 200 with a discount of 100 give 140, while the pulse alone gives 200.
    PadRumbleManager_fn_iGetPulseStrength(manager, &pulses, emitters > 0 ? 1 : 0);
    int32_t total = emitters + pulses;
    if (total > 0) {
        if (emitters > kMaxStrength) {
            emitters = kMaxStrength;
            total = kMaxStrength;
        }
        out.Strength(kPad, std::min(total, kMaxStrength), kMotor);
    }
    // These belong to one frame only. The owner modes must be freed with the strength, or the next
    // frame's first emitter would find it already taken.
    Int(self, PadRumbleManager_mi_HoldRequest) = 0;
    emitters = 0;
    Int(self, PadRumbleManager_mi_OwnerMode) = 0;
    Int(self, PadRumbleManager_mi_SecondMode) = 0;
    PadRumbleManager_fn_AgePulses(manager);
}

// Called by the output once a run; a second call in the same frame would take the frame's time off
// twice.
void PadRumbleManager_fn_AgePulses(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    int32_t n = std::max(Count(self), 0);
    for (int32_t i = 0; i < n;) {
        float& left = Pulse(self, PadRumbleManager_maf_PulseTime_Data, i);
        left = std::max(0.0f, left - dt);
        if (left > 0.0f) {
            ++i;
            continue;
        }
        // The last pulse takes the slot; it is aged next frame.
        --n;
        // Filling the gap keeps the queued pulses at the front of the table, though not in order.
        // With times 0.01, 0.5 and 0.4 and a frame of 0.02, slot 0 takes the 0.4, slot 1 falls to
        // 0.48 and the count becomes 2.
        for (int32_t data : {PadRumbleManager_maf_PulseStrength_Data, PadRumbleManager_maf_PulseDiscount_Data,
                             PadRumbleManager_maf_PulseTime_Data}) {
            Pulse(self, data, i) = Pulse(self, data, n);
        }
        ++i;
    }
    Int(self, PadRumbleManager_mi_PulseCount) = n;
    float& hold = Float(self, PadRumbleManager_mf_HoldTime);
    if (hold > 0.0f) hold = std::max(0.0f, hold - dt);
}

// The reset repeats on each run in that state, so pulses queued before the rewind do not go on
// after it.
int32_t PadRumbleManager_trk_ResetOnRewind() {
    AI_TrackRefresh(g_rewind);
    if (AI_EvalFunc_VCRIsRewindState5_C()) PadRumbleManager_fn_Reset(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

bool PadRumbleManager_bShakeLevel(int32_t id, MATH_tdst_Vector* first) {
    static constexpr MATH_tdst_Vector kLevels[6] = {{0.3f, 1.05f, 1.05f}, {0.5f, 1.1f, 1.2f},  {0.7f, 1.1f, 1.3f},
                                                    {0.9f, 1.2f, 1.4f},   {1.5f, 1.3f, 1.45f}, {2.0f, 1.35f, 0.8f}};
    // The check guards the table's index: id 12 reads row 2, and an id outside the range leaves
    // the caller's vector untouched.
    if (id < 10 || id > 15) return false;
    *first = kLevels[id - 10];
    return true;
}

void PadRumbleManager_fn_SendCameraShake(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* camera,
                                         const MATH_tdst_Vector* first, const MATH_tdst_Vector* second) {
    AI_ProcedureContext context(manager);
    // A camera that is missing or has no script gets no message.
    if (!camera || !(camera->ul_IdentityFlags & OBJ_C_IdentityFlag_AI)) return;
    AI_Message m{};
    // Cleared before it is filled, so that the fields not set here carry nothing over.
    AI_EvalFunc_MSGClear_C(&m);
    m.pst_Sender = manager;
    m.i_Type = 115;
    m.st_Vector1 = *first;
    m.st_Vector2 = *second;
    AI_EvalFunc_MSGSend_C(camera, &m);
}
