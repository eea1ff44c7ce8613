// The antagonist's timed effects: noise flashes on bone objects, the colour
// fades of a drone that materialises or dies, sparks where blades meet and
// the glow objects. Each sequence has an enable flag and a phase word; its
// starter sets the one and resets the other, and trk_Effects advances every
// enabled sequence once a frame. A sequence at phase 100 is done and drops
// its flag on the next frame.

#include <algorithm>
#include <array>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "GameScripts/Enemies/OskarnAccess.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace oskarn;
using enemybrain::Now;
using enemybrain::Position;
using enemybrain::RefOf;
using enemybrain::Sub;

namespace {

constexpr int32_t kDone = 100;
constexpr uint32_t kNoiseModifier = 23;
// Set on the glow objects to hide them and cleared to show them.
constexpr uint32_t kGlowHidden = 0x40000u;
constexpr int32_t kEffectSoundFamily = 2;
constexpr float kSparkLift = 1.2f;

// Object keys of the effect objects, in the order of their variables.
struct EffectObject {
    // Pairs the variable that receives an effect object with the key it is resolved from. Index i
    // means the same entry here, in kKeys and in the resolved values, so a new effect object needs
    // just one new row.
    int32_t offset;
    uint32_t key;
};
constexpr EffectObject kEffectObjects[] = {
    {Oskarn_mo_Fx1, 0x2E005831u},   {Oskarn_mo_Fx2, 0x87004E39u},   {Oskarn_mo_Fx3, 0x8700510Du},
    {Oskarn_mo_Fx4, 0x87005115u},   {Oskarn_mo_Fx5, 0x87004E61u},   {Oskarn_mo_Fx6, 0x87005119u},
    {Oskarn_mo_Fx7, 0x87004E64u},   {Oskarn_mo_Fx9, 0x87004E1Du},   {Oskarn_mo_Fx10, 0x87004E36u},
    {Oskarn_mo_Fx11, 0x87004E13u},  {Oskarn_mo_Fx12, 0x87004E69u},  {Oskarn_mo_Glow1, 0x87007E1Cu},
    {Oskarn_mo_Glow2, 0x87007E1Eu},
};
constexpr int kEffectObjectCount = int(sizeof kEffectObjects / sizeof kEffectObjects[0]);

// The noise parameters the flashes drive, in the order of their ramps.
constexpr int32_t kNoiseIndex[4] = {0, 3, 10, 4};

// ------------------------------------------------------------------ ramps
struct Ramp {
    // Holds no numbers itself: block and r locate a value, a rate and a target in the antagonist's
    // variables. Temporary Ramps can thus be made anywhere and still carry on from the last frame,
    // provided his context is open.
    int32_t block, r;
    float& Value() const { return Float(Oskarn_RampValue(block, r)); }
    float& Rate() const { return Float(Oskarn_RampRate(block, r)); }
    float& Target() const { return Float(Oskarn_RampTarget(block, r)); }
    // From `from` to `to` over the seconds.
    void Over(float from, float to, float seconds) const {
        Value() = from;
        Target() = to;
        // Going from 1 to 2 over 1.5 seconds gives about 0.667 per second. The seconds must not be
        // zero.
        Rate() = (to - from) / seconds;
    }
    // From its value at a rate (its sign taken from the direction) to `to`.
    void At(float per_second, float to) const {
        Target() = to;
        // Callers may pass the rate with either sign; it always ends up pointing from the current
        // value to the target.
        Rate() = Value() <= to ? std::fabs(per_second) : -std::fabs(per_second);
    }
    // One frame on; true once it stands at its target.
    bool Advance(float dt) const {
        float& v = Value();
        const float t = Target(), rate = Rate();
        // A ramp without a rate, such as one from 0.6 to 0.6, or one whose value is not finite
        // lands on its target at once, so no sequence waits for it forever.
        if (rate == 0.0f || !std::isfinite(v)) {
            v = t;
        } else {
            v += rate * dt;
            // Overshoot is cut to the exact target, which is why the plain equality test below is
            // reliable.
            if ((rate > 0.0f && v >= t) || (rate < 0.0f && v <= t)) v = t;
        }
        return v == t;
    }
};

float Dt() { return AI_EvalFunc_TIMEFrameGet_C(); }

// ------------------------------------------------------------------ library calls
void Noise(OBJ_tdst_GameObject* o, int32_t index, float value) {
    if (!o) return;
    AI_EvalFunc_MDFNoiseEffectParamSet_C(o, 0, index, value);
    AI_EvalFunc_MDFNoiseEffectParamSet_C(o, 1, index, value);
}
void NoiseOn(OBJ_tdst_GameObject* o) {
    if (!o) return;
    // The last argument is 0 here and 1 in NoiseOff, so it works as a disable flag.
    AI_EvalFunc_MDFFlagSet_C(o, kNoiseModifier, 0, 0);
    AI_EvalFunc_MDFFlagSet_C(o, kNoiseModifier, 1, 0);
}
void NoiseOff(OBJ_tdst_GameObject* o) {
    if (o) AI_EvalFunc_MDFFlagSet_C(o, kNoiseModifier, -1, 1);
}
// A colour value of 0-255; the clamp comes before the cast, which would be
// undefined for a value out of range.
int32_t ColourValue(float v) {
    // Written as a negated test so that a value that is not a number also becomes 0. In range, the
    // fraction is cut off: 100.7 gives 100.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : static_cast<int32_t>(v);
}

// Colour item k of the drone's three objects (bone 3 and its weapon's
// bone 30 in action 0, bone 10 in action 1); gone objects are skipped.
void DroneColour(int32_t item, float value) {
    const int32_t v = ColourValue(value);
    if (OBJ_tdst_GameObject* o = Obj(Oskarn_mo_DroneBone3)) AI_EvalFunc_ACTItemValueSet_C(o, 0, item, v);
    if (OBJ_tdst_GameObject* o = Obj(Oskarn_mo_DroneBone10)) AI_EvalFunc_ACTItemValueSet_C(o, 1, item, v);
    if (OBJ_tdst_GameObject* o = Obj(Oskarn_mo_DroneWeaponBone30)) AI_EvalFunc_ACTItemValueSet_C(o, 0, item, v);
}

// Adds an entry to an effect object's visual at a position, with unit axes or with zero vectors in
// their place. An effect object that is gone is skipped silently.
void Visual(int32_t fx, const MATH_tdst_Vector& at, OBJ_tdst_GameObject* father = nullptr, bool axes = false) {
    OBJ_tdst_GameObject* o = Obj(fx);
    if (!o) return;
    const MATH_tdst_Vector zero{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    if (axes) {
        AI_EvalFunc_OBJVisualEntryAdd_C(o, &at, &x, &y, &z, father);
    } else {
        AI_EvalFunc_OBJVisualEntryAdd_C(o, &at, &zero, &zero, &zero, father);
    }
}

void PlaySound(int32_t offset) {
    // A sound variable of zero means that no event is played.
    if (const uint32_t event = Ref(offset)) AI_EvalFunc_SNDEventPlay_C(Me(), kEffectSoundFamily, event);
}

void GlowHidden(bool hidden) {
    for (const int32_t glow : {Oskarn_mo_Glow1, Oskarn_mo_Glow2})
        if (OBJ_tdst_GameObject* o = Obj(glow))
            AI_EvalFunc_OBJVisualFlagsSet_C(o, hidden ? kGlowHidden : 0u, hidden ? 0u : kGlowHidden);
}

// `from` moved `length` toward `to` (not at all when they meet), then raised.
MATH_tdst_Vector Spark(const MATH_tdst_Vector& from, const MATH_tdst_Vector* to, float length) {
    MATH_tdst_Vector p = from;
    if (to) {
        // From (0, 0, 0) toward (2, 0, 0) with length 0.4 the result is (0.4, 0, 1.2). The
        // distance between the two does not matter, so a near target can be passed by.
        const MATH_tdst_Vector d = enemybrain::Normalised(Sub(*to, from));
        p = {p.x + d.x * length, p.y + d.y * length, p.z + d.z * length};
    }
    p.z += kSparkLift;
    return p;
}

MATH_tdst_Vector BonePosition(int32_t bone) {
    OBJ_tdst_GameObject* o = AI_EvalFunc_ANIBoneObjectGet_C(Me(), bone);
    // Falls back to his own position when the bone object is missing, so an effect still shows
    // near him.
    return o ? Position(o) : Position(Me());
}

// ------------------------------------------------------------------ sequences
struct Sequence {
    // Offsets of two variables, not their values; Run and Start look them up in the open context.
    int32_t enable, phase;
};
constexpr Sequence kSeq1{Oskarn_mb_Effect1, Oskarn_mi_Effect1Phase};
constexpr Sequence kSeq2{Oskarn_mb_Effect2, Oskarn_mi_Effect2Phase};
constexpr Sequence kSeq3{Oskarn_mb_Effect3, Oskarn_mi_Effect3Phase};
constexpr Sequence kSeq4{Oskarn_mb_Effect4, Oskarn_mi_Effect4Phase};
constexpr Sequence kSeq5{Oskarn_mb_Effect5, Oskarn_mi_Effect5Phase};
constexpr Sequence kSeq6{Oskarn_mb_Effect6, Oskarn_mi_Effect6Phase};
constexpr Sequence kSeq7{Oskarn_mb_Effect7, Oskarn_mi_Effect7Phase};
constexpr Sequence kSeq9{Oskarn_mb_Effect9, Oskarn_mi_Effect9Phase};
constexpr Sequence kSeq10{Oskarn_mb_Effect10, Oskarn_mi_Effect10Phase};
constexpr Sequence kSeq11{Oskarn_mb_Effect11, Oskarn_mi_Effect11Phase};
constexpr Sequence kSeq12{Oskarn_mb_Effect12, Oskarn_mi_Effect12Phase};

// Also restarts a sequence that is still running, since the phase goes back to 0 whatever it was.
// Nothing is drawn here; the first step comes with the next run of trk_Effects.
void Start(OBJ_tdst_GameObject* oskarn, const Sequence& s) {
    AI_ProcedureContext context(oskarn);
    if (!Mine()) return;
    Int(s.enable) = 1;
    Int(s.phase) = 0;
}

// Sequence 1: the noise flash on his bone 3, the progress running over the
// span between bones 40 and 50.
void Effect1(int32_t& phase) {
    OBJ_tdst_GameObject* bone = Obj(Oskarn_mo_Bone3);
    // The progress keeps its value in the data's word; its rate and target are ours.
    float& value = Float(Oskarn_mf_Effect1Progress);
    float& rate = Float(Oskarn_mf_Effect1ProgressRate);
    float& target = Float(Oskarn_mf_Effect1ProgressTarget);
    // The same rules as Ramp::Advance, for three words that do not lie in a ramp block.
    auto advance_progress = [&](float dt) {
        if (rate == 0.0f) {
            value = target;
        } else {
            value += rate * dt;
            if ((rate > 0.0f && value >= target) || (rate < 0.0f && value <= target)) value = target;
        }
        return value == target;
    };
    auto apply = [&] {
        for (int r = 0; r < 4; ++r) Noise(bone, kNoiseIndex[r], Ramp{Oskarn_mf_Effect1Ramps, r}.Value());
    };
    auto set_all = [&](const float (&v)[4]) {
        for (int r = 0; r < 4; ++r) Noise(bone, kNoiseIndex[r], v[r]);
    };
    const float dt = Dt();
    switch (phase) {
    case 0: {
        const float start[4] = {0.25f, 1.5f, 0.4f, 0.6f}, peak[4] = {5.0f, 1.75f, 0.15f, 0.6f};
        set_all(start);
        NoiseOn(bone);
        // Rises to the peak in 1.25 seconds. The fourth ramp has equal ends, so its rate is 0 and
        // it simply holds 0.6.
        for (int r = 0; r < 4; ++r) Ramp{Oskarn_mf_Effect1Ramps, r}.Over(start[r], peak[r], 1.25f);
        value = 0.0f;
        target = Float(Oskarn_mf_BoneSpan);
        // The progress covers the span in the same 1.25 seconds as the ramps and alone decides
        // when the phase ends. With a span of 0 the rate is 0 and the phase is over after one
        // frame.
        rate = target / 1.25f;
        phase = 1;
        break;
    }
    case 1:
        for (int r = 0; r < 4; ++r) Ramp{Oskarn_mf_Effect1Ramps, r}.Advance(dt);
        apply();
        if (advance_progress(dt)) phase = 2;
        break;
    case 2: {
        const float peak[4] = {5.0f, 1.75f, 0.15f, 0.6f};
        // Writes the peak itself, so the look is exact even if the progress finished before the
        // ramps did.
        set_all(peak);
        const MATH_tdst_Vector at = bone ? Position(bone) : Position(Me());
        for (const int32_t fx : {Oskarn_mo_Fx3, Oskarn_mo_Fx4, Oskarn_mo_Fx6}) Visual(fx, at);
        Float(Oskarn_mf_Effect1Time) = Now();
        phase = 3;
        break;
    }
    case 3:
        // The peak is held for 0.4 seconds, then the ramps fall from wherever they stand.
        if (Now() - Float(Oskarn_mf_Effect1Time) >= 0.4f) {
            const float rest[4] = {0.0f, 0.0f, 0.3f, 0.6f};
            for (int r = 0; r < 4; ++r) {
                const Ramp ramp{Oskarn_mf_Effect1Ramps, r};
                ramp.Over(ramp.Value(), rest[r], 0.9f);
            }
            target = 0.0f;
            // Brings the progress from its current value back to 0 in the same 0.9 seconds as the
            // ramps.
            rate = -value / 0.9f;
            phase = 4;
        }
        break;
    case 4:
        for (int r = 0; r < 4; ++r) Ramp{Oskarn_mf_Effect1Ramps, r}.Advance(dt);
        apply();
        if (advance_progress(dt)) phase = 5;
        break;
    case 5:
        NoiseOff(bone);
        // Run lowers the enable flag on the next frame, not here.
        phase = kDone;
        break;
    default:
        break;
    }
}

// The three noise ramps of a drone flash go to the drone's bone 3.
void ApplyDroneNoise(int32_t block) {
    OBJ_tdst_GameObject* bone = Obj(Oskarn_mo_DroneBone3);
    // The first three entries of kNoiseIndex are 0, 3 and 10, the same parameters SetDroneNoise
    // writes in its fixed order.
    for (int r = 0; r < 3; ++r) Noise(bone, kNoiseIndex[r], Ramp{block, r}.Value());
}
void SetDroneNoise(float a, float b, float c) {
    OBJ_tdst_GameObject* bone = Obj(Oskarn_mo_DroneBone3);
    Noise(bone, 0, a);
    Noise(bone, 3, b);
    Noise(bone, 10, c);
}

// Sequence 2: the spawned drone materialises; at the peak it is told to
// fight (one frame later).
void Effect2(int32_t& phase) {
    const int32_t b = Oskarn_mf_Effect2Ramps;
    // The digits name what a ramp drives: p0, p3 and p10 noise parameters, c1 and c0 colour items
    // 1 and 0. The second number is the ramp's place in the block.
    const Ramp p0{b, 0}, p3{b, 1}, p10{b, 2}, c1{b, 3}, c0{b, 4};
    const float dt = Dt();
    switch (phase) {
    case 0:
        // The start values are written before the noise is enabled, so values from an earlier run
        // do not show.
        SetDroneNoise(1.0f, 0.0f, 0.0f);
        NoiseOn(Obj(Oskarn_mo_DroneBone3));
        p0.Over(1.0f, 2.0f, 1.5f);
        p3.Over(0.0f, 1.5f, 1.5f);
        p10.Over(0.0f, 0.25f, 1.5f);
        c1.Over(255.0f, 100.0f, 1.5f);
        phase = 1;
        break;
    case 1: {
        // All the ramps here last 1.5 seconds, so p0 can speak for the group.
        const bool peak = p0.Advance(dt);
        p3.Advance(dt);
        p10.Advance(dt);
        c1.Advance(dt);
        ApplyDroneNoise(b);
        DroneColour(1, c1.Value());
        if (peak) phase = 2;
        break;
    }
    case 2:
        // Writes the exact peak, because the phase ended on p0 alone and the others may be a
        // rounding step short.
        SetDroneNoise(2.0f, 1.5f, 0.25f);
        DroneColour(0, 255.0f);
        DroneColour(1, 100.0f);
        Float(Oskarn_mf_Effect2Time) = Now();
        phase = 3;
        break;
    case 3:
        // Sets up the way back before the message goes out, so the fade runs on while the drone
        // already acts on it.
        p0.Over(2.0f, 0.0f, 1.5f);
        p3.Over(1.5f, 0.0f, 1.5f);
        p10.Over(0.25f, 0.0f, 1.5f);
        c1.Over(100.0f, 255.0f, 1.5f);
        c0.Over(255.0f, 0.0f, 1.5f);
        fn_SendMessageToObject(Me(), Ref(Oskarn_mo_Drone), 110, 0);
        phase = 4;
        break;
    case 4: {
        const bool out = p0.Advance(dt);
        p3.Advance(dt);
        p10.Advance(dt);
        c1.Advance(dt);
        c0.Advance(dt);
        ApplyDroneNoise(b);
        DroneColour(1, c1.Value());
        DroneColour(0, c0.Value());
        if (out) phase = 5;
        break;
    }
    case 5:
        // Leaves the colour items at 0 and 255, where the last ramps were heading.
        NoiseOff(Obj(Oskarn_mo_DroneBone3));
        DroneColour(0, 0.0f);
        DroneColour(1, 255.0f);
        phase = kDone;
        break;
    default:
        break;
    }
}

// Sequence 6: the dead drone fades out; it is hidden when the sequence ends.
void Effect6(int32_t& phase) {
    const Ramp c0{Oskarn_mf_Effect6Ramp, 0};
    switch (phase) {
    case 0:
        c0.Value() = 0.0f;
        // 255 per second from 0 to 255 makes the fade last one second.
        c0.At(255.0f, 255.0f);
        phase = 1;
        break;
    case 1: {
        const bool full = c0.Advance(Dt());
        DroneColour(0, c0.Value());
        if (full) phase = 2;
        break;
    }
    case 2:
        DroneColour(0, 255.0f);
        phase = kDone;
        break;
    default:
        break;
    }
}

// Called by Run on the frame after the sequence is done, so the full fade has been written before
// the drone is hidden. The reference is dropped even if the object is already gone, and later
// effects then find no drone.
void Effect6End() {
    if (OBJ_tdst_GameObject* drone = Obj(Oskarn_mo_Drone)) AI_EvalFunc_OBJStatusFlag200000Set_C(drone, 1);
    Ref(Oskarn_mo_Drone) = 0;
}

// Sequence 12: the noise flash on a hurt drone.
void Effect12(int32_t& phase) {
    const int32_t b = Oskarn_mf_Effect12Ramps;
    const Ramp p0{b, 0}, p3{b, 1}, p10{b, 2}, c1{b, 3};
    const float dt = Dt();
    auto advance = [&] {
        // p0 ends the phase for the whole group; the noise ramps are given equal times for that
        // reason to hold.
        const bool end = p0.Advance(dt);
        p3.Advance(dt);
        p10.Advance(dt);
        c1.Advance(dt);
        ApplyDroneNoise(b);
        DroneColour(1, c1.Value());
        return end;
    };
    switch (phase) {
    case 0:
        SetDroneNoise(0.0f, 0.0f, 0.0f);
        DroneColour(1, 255.0f);
        NoiseOn(Obj(Oskarn_mo_DroneBone3));
        p0.Over(0.0f, 1.0f, 0.2f);
        p3.Over(0.0f, 0.5f, 0.2f);
        p10.Over(0.0f, 0.2f, 0.2f);
        c1.Value() = 255.0f;
        c1.At(155.0f / 255.0f, 100.0f);
        phase = 1;
        break;
    case 1:
        if (advance()) phase = 2;
        break;
    case 2:
        SetDroneNoise(1.0f, 0.5f, 0.2f);
        DroneColour(1, 100.0f);
        c1.Value() = 100.0f;
        Float(Oskarn_mf_Effect12Time) = Now();
        phase = 3;
        break;
    case 3:
        // The peak stands for 0.1 seconds before the noise falls back to 0 in another 0.1.
        if (Now() - Float(Oskarn_mf_Effect12Time) >= 0.1f) {
            p0.Over(p0.Value(), 0.0f, 0.1f);
            p3.Over(p3.Value(), 0.0f, 0.1f);
            p10.Over(p10.Value(), 0.0f, 0.1f);
            c1.At(1.55f, 255.0f);
            phase = 4;
        }
        break;
    case 4:
        if (advance()) phase = 5;
        break;
    case 5:
        DroneColour(1, 255.0f);
        NoiseOff(Obj(Oskarn_mo_DroneBone3));
        phase = kDone;
        break;
    default:
        break;
    }
}

// The one-shot sequences: their work, then done.
void Effect3(int32_t& phase) {
    // Lets one frame pass before the visuals are added.
    if (phase == 0) {
        phase = 1;
        return;
    }
    OBJ_tdst_GameObject* bone70 = AI_EvalFunc_ANIBoneObjectGet_C(Me(), 70);
    const MATH_tdst_Vector zero{0, 0, 0};
    // The position is zero because bone 70 is handed over as the father.
    Visual(Oskarn_mo_Fx5, zero, bone70, true);
    Visual(Oskarn_mo_Fx7, zero, bone70, true);
    phase = kDone;
}

void Effect4(int32_t& phase) {
    // The position is taken once, so the two visuals stay where the bone was at that moment.
    const MATH_tdst_Vector at = BonePosition(60);
    Visual(Oskarn_mo_Fx2, at, nullptr, true);
    Visual(Oskarn_mo_Fx10, at, nullptr, true);
    phase = kDone;
}

void Effect5(int32_t& phase) {
    Visual(Oskarn_mo_Fx12, BonePosition(60), nullptr, true);
    phase = kDone;
}

void Effect7(int32_t& phase) {
    PlaySound(Oskarn_mk_Effect7Sound);
    if (OBJ_tdst_GameObject* player = Obj(Oskarn_mo_Player)) {
        OBJ_tdst_GameObject* drone = Obj(Oskarn_mo_Drone);
        // Kept in a local of its own because Spark takes a pointer. Without a drone it gets null,
        // and the spark is raised above the player without being shifted.
        const MATH_tdst_Vector toward = drone ? Position(drone) : MATH_tdst_Vector{};
        Visual(Oskarn_mo_Fx1, Spark(Position(player), drone ? &toward : nullptr, 0.4f), nullptr, true);
    }
    phase = kDone;
}

void Effect9(int32_t& phase) {
    PlaySound(Oskarn_mk_Effect9Sound);
    // Effect10 is the counterpart that hides the same glow objects again.
    GlowHidden(false);
    phase = kDone;
}

void Effect10(int32_t& phase) {
    PlaySound(Oskarn_mk_Effect10Sound);
    GlowHidden(true);
    phase = kDone;
}

void Effect11(int32_t& phase) {
    OBJ_tdst_GameObject* player = Obj(Oskarn_mo_Player);
    const MATH_tdst_Vector toward = player ? Position(player) : MATH_tdst_Vector{};
    // Starts from him and goes 0.7 toward the player, whereas Effect7 starts from the player and
    // goes 0.4 toward the drone.
    const MATH_tdst_Vector at = Spark(Position(Me()), player ? &toward : nullptr, 0.7f);
    Visual(Oskarn_mo_Fx9, at, nullptr, true);
    Visual(Oskarn_mo_Fx11, at, nullptr, true);
    phase = kDone;
}

// Advances one enabled sequence by one step. The phase is passed by reference into the variables,
// so what the step writes there is what the next frame starts from.
void Run(const Sequence& s, void (*step)(int32_t&), void (*end)() = nullptr) {
    if (!Int(s.enable)) return;
    int32_t& phase = Int(s.phase);
    // Tested before the step, so a finished sequence closes one frame later. If it is started
    // again in between, the phase is 0 and the end procedure does not run for the first pass.
    if (phase == kDone) {
        if (end) end();
        Int(s.enable) = 0;
        return;
    }
    step(phase);
}

// The effect objects resolved once per world load.
const std::array<AI_tdst_KeyRef, kEffectObjectCount> kKeys = [] {
    std::array<AI_tdst_KeyRef, kEffectObjectCount> keys{};
    for (int i = 0; i < kEffectObjectCount; ++i) keys[i] = {AI_REF_GameObject, kEffectObjects[i].key};
    return keys;
}();
// Keeps a pointer into kKeys, so that array must stay alive and in place as long as the cache
// does.
AI_tdst_RefCache<kEffectObjectCount> g_refs{kKeys.data(), {}};
uint32_t g_stamp = 0xFFFFFFFFu;

}  // namespace

// The order counts where sequences share objects. 2, 6 and 12 all write to the drone's parts, so
// in one frame the later one wins, and once 6 has closed, 7 finds no drone in that same frame.
int32_t Oskarn_trk_Effects() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    Run(kSeq1, Effect1);
    Run(kSeq2, Effect2);
    Run(kSeq3, Effect3);
    Run(kSeq4, Effect4);
    Run(kSeq5, Effect5);
    Run(kSeq6, Effect6, Effect6End);
    Run(kSeq7, Effect7);
    Run(kSeq9, Effect9);
    Run(kSeq10, Effect10);
    Run(kSeq11, Effect11);
    Run(kSeq12, Effect12);
    return AI_C_CodeCompiledEnd;
}

// Has to run before the effects are used: it fills the object variables that Visual and GlowHidden
// read and the bone span that sequence 1 runs over.
void Oskarn_fn_SetupEffects(OBJ_tdst_GameObject* oskarn) {
    AI_ProcedureContext context(oskarn);
    if (!Mine()) return;
    // Refreshes the resolved values first; the loop below copies them into the variables.
    AI_ProcedureRefresh(g_refs, g_stamp);
    for (int i = 0; i < kEffectObjectCount; ++i)
        Ref(kEffectObjects[i].offset) = RefOf(AI_pst_LiveObject(g_refs.aul_Values[i]));
    OBJ_tdst_GameObject* bone3 = AI_EvalFunc_ANIBoneObjectGet_C(oskarn, 3);
    OBJ_tdst_GameObject* bone40 = AI_EvalFunc_ANIBoneObjectGet_C(oskarn, 40);
    OBJ_tdst_GameObject* bone50 = AI_EvalFunc_ANIBoneObjectGet_C(oskarn, 50);
    Ref(Oskarn_mo_Bone3) = RefOf(bone3);
    Ref(Oskarn_mo_Bone40) = RefOf(bone40);
    Ref(Oskarn_mo_Bone50) = RefOf(bone50);
    NoiseOff(bone3);
    // Must follow the loop, as it finds the glow objects through the variables filled there.
    GlowHidden(true);
    // A missing bone is replaced by his own position; if both are missing the span is 0.
    Vec(Oskarn_mv_Bone40Pos) = bone40 ? Position(bone40) : Position(oskarn);
    Vec(Oskarn_mv_Bone50Pos) = bone50 ? Position(bone50) : Position(oskarn);
    float span = 0.0f;
    Oskarn_fn_fDistance(oskarn, &span, &Vec(Oskarn_mv_Bone40Pos), &Vec(Oskarn_mv_Bone50Pos));
    // Measured once here and not followed as he moves, so sequence 1 uses the pose he had at
    // setup.
    Float(Oskarn_mf_BoneSpan) = span;
}

void Oskarn_fn_fDistance(OBJ_tdst_GameObject*, float* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    *out = enemybrain::Length(Sub(*a, *b));
}

void Oskarn_fn_StartEffect1(OBJ_tdst_GameObject* oskarn) {
    Start(oskarn, kSeq1);
    // The context Start opened has closed again on its return, so a second one is needed to reach
    // the progress.
    AI_ProcedureContext context(oskarn);
    if (Mine()) Float(Oskarn_mf_Effect1Progress) = 0.0f;
}

// Gathers the drone's parts, places it at the spawn point and only then starts the sequence. The
// part references stored here are also what sequences 6 and 12 colour, so they have no visible
// parts to work on until this has run for the drone.
void Oskarn_fn_StartEffect2(OBJ_tdst_GameObject* oskarn) {
    {
        AI_ProcedureContext context(oskarn);
        if (!Mine()) return;
        OBJ_tdst_GameObject* drone = Obj(Oskarn_mo_Drone);
        OBJ_tdst_GameObject* weapon = nullptr;
        if (drone) Oskarn_Boss_fn_oGetWeapon2(drone, &weapon);
        OBJ_tdst_GameObject* parts[3] = {
            drone ? AI_EvalFunc_ANIBoneObjectGet_C(drone, 3) : nullptr,
            drone ? AI_EvalFunc_ANIBoneObjectGet_C(drone, 10) : nullptr,
            weapon ? AI_EvalFunc_ANIBoneObjectGet_C(weapon, 30) : nullptr,
        };
        // Stored before DroneColour is called, since that finds the three objects through these
        // variables.
        Ref(Oskarn_mo_DroneBone3) = RefOf(parts[0]);
        Ref(Oskarn_mo_DroneBone10) = RefOf(parts[1]);
        Ref(Oskarn_mo_DroneWeaponBone30) = RefOf(parts[2]);
        for (OBJ_tdst_GameObject* part : parts)
            if (part) AI_EvalFunc_OBJVisualCopy_C(part);
        // Comes after the visuals are copied, so the colours are written to the copies.
        DroneColour(0, 255.0f);
        DroneColour(1, 255.0f);
        if (drone) {
            if (OBJ_tdst_GameObject* point = Obj(Oskarn_mo_SpawnPoint)) {
                // Put there, not moved there: the copy was made at the
                // origin, and a sweep from it would leave the drone wherever
                // the first wall on the way stops it.
                const MATH_tdst_Vector at = Position(point);
                AI_EvalFunc_OBJPosSet_C(drone, &at);
                // The previous position is set along with the current one, so the next collision
                // sweep starts at the spawn point and not at the origin.
                AI_EvalFunc_COLPrevMatrixPosSet_C(drone, &at);
            }
        }
        if (OBJ_tdst_GameObject* partner = Obj(Oskarn_mo_Partner))
            ActorDirector_fn_SetMode(partner, static_cast<int32_t>(RefOf(drone)));
    }
    // Outside the block because Start opens a context of its own.
    Start(oskarn, kSeq2);
}

void Oskarn_fn_StartEffect3(OBJ_tdst_GameObject* oskarn) { Start(oskarn, kSeq3); }
void Oskarn_fn_StartEffect4(OBJ_tdst_GameObject* oskarn) { Start(oskarn, kSeq4); }
void Oskarn_fn_StartEffect5(OBJ_tdst_GameObject* oskarn) { Start(oskarn, kSeq5); }

void Oskarn_fn_StartEffect6(OBJ_tdst_GameObject* oskarn) {
    {
        AI_ProcedureContext context(oskarn);
        if (!Mine()) return;
        // Sets colour item 0 to where the fade begins, so the drone does not show an old value
        // until the first step.
        DroneColour(0, 0.0f);
    }
    Start(oskarn, kSeq6);
}

void Oskarn_fn_StartEffect7(OBJ_tdst_GameObject* oskarn) { Start(oskarn, kSeq7); }
void Oskarn_fn_StartEffect9(OBJ_tdst_GameObject* oskarn) { Start(oskarn, kSeq9); }
void Oskarn_fn_StartEffect10(OBJ_tdst_GameObject* oskarn) { Start(oskarn, kSeq10); }
void Oskarn_fn_StartEffect11(OBJ_tdst_GameObject* oskarn) { Start(oskarn, kSeq11); }
// A second hurt during the flash starts it over from phase 0, which puts the noise back to 0
// first.
void Oskarn_fn_StartEffect12(OBJ_tdst_GameObject* oskarn) { Start(oskarn, kSeq12); }
