/*
 * Runs the scripted events of the channel with base 2500: it steers Nalith between targets, plays
 * dialogue for Nalith and Tarvo, and switches Nalith's combat and reactions. The kEvents table
 * maps event numbers to handlers. A handler that needs a delay stamps one of four times and sets
 * an armed or step bit; kTriggers pairs that bit with the function that checks the time. Played,
 * ever-enabled and state bits let events depend on one another. All this lives in the current
 * instance's variable block, which must be the channel's, and saving splits it between the channel
 * and a store object.
 */
#include "GameScripts/EventChannels/Channel2500.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/EventChannels/ChannelActs.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace {

using T = AI_LayoutType;

// Ties names to the offsets used below, so a variable that moves must move in its constant, not
// here alone. The mk_owner entry carries an explicit -1 as its initial value.
const AI_tdst_LayoutVar kVars[] = {
    {"mf_EventTimeC", Channel2500_mf_EventTimeC, T::Float},
    {"mf_EventTimeD", Channel2500_mf_EventTimeD, T::Float},
    {"mi_EventStepsHigh", Channel2500_mi_EventStepsHigh, T::Int},
    {"mi_EventArmedHigh", Channel2500_mi_EventArmedHigh, T::Int},
    {"mi_EventPlayedHigh", Channel2500_mi_EventPlayedHigh, T::Int},
    {"mi_EventPlayed", Channel2500_mi_EventPlayed, T::Int},
    {"mi_EventEnabledHigh", Channel2500_mi_EventEnabledHigh, T::Int},
    {"mi_EventEnabled", Channel2500_mi_EventEnabled, T::Int},
    {"mi_EventSteps", Channel2500_mi_EventSteps, T::Int},
    {"mi_EventArmed", Channel2500_mi_EventArmed, T::Int},
    {"mi_EventEverEnabledHigh", Channel2500_mi_EventEverEnabledHigh, T::Int},
    {"mi_EventStateHigh", Channel2500_mi_EventStateHigh, T::Int},
    {"mi_EventState", Channel2500_mi_EventState, T::Int},
    {"mf_EventTimeA", Channel2500_mf_EventTimeA, T::Float},
    {"mi_EventEverEnabled", Channel2500_mi_EventEverEnabled, T::Int},
    {"mf_EventTimeB", Channel2500_mf_EventTimeB, T::Float},
    {"mo_StateStore", Channel2500_mo_StateStore, T::Object},
    {"mo_MessageTarget", Channel2500_mo_MessageTarget, T::Object},
    {"mk_owner", Channel2500_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_RestorePending", Channel2500_mi_RestorePending, T::Int},
    // An array: its count word sits just before the elements.
    {"mo_Targets", Channel2500_mo_Targets - 4, T::Object, Channel2500_C_TargetCount},
    {"mo_Tarvo", Channel2500_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel2500_mo_Nalith, T::Object},
    {"mo_MessageTarget2", Channel2500_mo_MessageTarget2, T::Object},
};

// Every mask is a pair of words because the channel has 45 enable events and one 32-bit word
// cannot hold a bit for each.
constexpr EventChannel_tdst_Mask kPlayed{Channel2500_mi_EventPlayed, Channel2500_mi_EventPlayedHigh};
constexpr EventChannel_tdst_Mask kEnabled{Channel2500_mi_EventEnabled, Channel2500_mi_EventEnabledHigh};
constexpr EventChannel_tdst_Mask kEver{Channel2500_mi_EventEverEnabled, Channel2500_mi_EventEverEnabledHigh};
constexpr EventChannel_tdst_Mask kSteps{Channel2500_mi_EventSteps, Channel2500_mi_EventStepsHigh};
constexpr EventChannel_tdst_Mask kArmed{Channel2500_mi_EventArmed, Channel2500_mi_EventArmedHigh};
constexpr EventChannel_tdst_Mask kState{Channel2500_mi_EventState, Channel2500_mi_EventStateHigh};

// These times are shared. A serves events 1, 3, 4, 6, 7, 9, 11 and 19, B serves 5, 8, 10 and 30,
// and C serves 16 alone. A new stamp restarts a wait still running on the same time: if event 3
// plays at 100 s and event 4 at 102 s, Step3 acts at 105.5 s instead of 103.5 s.
constexpr int32_t kTA = Channel2500_mf_EventTimeA;
constexpr int32_t kTB = Channel2500_mf_EventTimeB;
constexpr int32_t kTC = Channel2500_mf_EventTimeC;
// Shared by events 14 and 20. For event 20 the value 0 also means that its watch has not finished,
// so this time is a flag as well as a clock.
constexpr int32_t kTD = Channel2500_mf_EventTimeD;

// ------------------------------------------------------------------ shorthand of the events
bool Played(int32_t n) { return EventChannel_bTestBit(kPlayed, n); }
bool Enabled(int32_t n) { return EventChannel_bTestBit(kEnabled, n); }
bool Ever(int32_t n) { return EventChannel_bTestBit(kEver, n); }
bool State(int32_t n) { return EventChannel_bTestBit(kState, n); }
void SetPlayed(int32_t n, bool on) { EventChannel_SetBit(kPlayed, n, on); }
void SetEver(int32_t n, bool on) { EventChannel_SetBit(kEver, n, on); }
void SetArmed(int32_t n, bool on) { EventChannel_SetBit(kArmed, n, on); }
void SetStep(int32_t n, bool on) { EventChannel_SetBit(kSteps, n, on); }
void SetState(int32_t n, bool on) { EventChannel_SetBit(kState, n, on); }

float Now() { return AI_EvalFunc_TIMEGet_C(); }
void Stamp(int32_t time) { aivars::Float(time) = Now(); }
bool After(int32_t time, float seconds) { return AI_EvalFunc_TIMEElapsed_C(aivars::Float(time), seconds) != 0; }

// The reference is looked up on every call and may be null, so code that uses the object directly,
// such as Each16 and Disable36, tests it first.
OBJ_tdst_GameObject* C() { return EventChannel_pst_Ref(Channel2500_mo_Nalith); }
OBJ_tdst_GameObject* P() { return EventChannel_pst_Ref(Channel2500_mo_Tarvo); }
// There is no range check: k must stay below Channel2500_C_TargetCount, which is 30. References
// are 4 bytes apart, so Target(3) reads 12 bytes past the first element.
OBJ_tdst_GameObject* Target(int32_t k) { return EventChannel_pst_Ref(Channel2500_mo_Targets + 4 * k); }

void CSays(int32_t bank, int32_t line, float delay) { EventChannel_Voice(C(), bank, line, 0, delay); }
void PSays(int32_t bank, int32_t line, float delay) { EventChannel_Voice(P(), bank, line, 0, delay); }

void Clear() { ChannelActs_Clear(C()); }
void GoTo(OBJ_tdst_GameObject* o) { ChannelActs_GoTo(C(), o); }
void GoToAndFace(OBJ_tdst_GameObject* o) { ChannelActs_GoToAndFace(C(), o); }
void Interact(OBJ_tdst_GameObject* o) { ChannelActs_Interact(C(), o); }
void Follow() { ChannelActs_Follow(C()); }
void Combat(int32_t on) { ChannelActs_Combat(C(), on); }
void Reactions(int32_t on) { ChannelActs_Reactions(C(), on); }
OBJ_tdst_GameObject* Registered(int32_t id) { return ChannelActs_pst_Registered(id); }
// The test is strict, so a heading value of exactly 0 counts as not going that way and the Disable
// handlers take their other branch.
bool Heading(float x, float y, float z) { return ChannelActs_fHeading(P(), x, y, z) > 0.0f; }
// The offset names the channel variable that holds the receiver, not the receiver itself.
void SendReached(OBJ_tdst_GameObject* channel, int32_t offset) {
    ChannelActs_SendFromChannel(channel, aivars::Ref(offset), Channel2500_C_MsgType_Reached);
}

// ------------------------------------------------------------------ events
void First0(OBJ_tdst_GameObject*) {
    Clear();
    GoTo(Target(2));
}
void Play0(OBJ_tdst_GameObject*) { CSays(250101, 0, 0.1f); }

void First1(OBJ_tdst_GameObject*) {
    // Opens the way for the next stretch: its channel's gate closes.
    ChannelActs_SetGroupFlag(Channel2500_C_NextGateFlag, 0);
    PSays(250102, 0, 0.1f);
    Clear();
    GoTo(Target(1));
    Reactions(0);
}
// The played test makes a repeated play do nothing, so the dialogue and the combat pause are not
// started twice. Combat stays off until Step1 turns it on again.
void Play1(OBJ_tdst_GameObject*) {
    if (Played(1)) return;
    Clear();
    GoTo(Target(2));
    CSays(250201, 1, 0.1f);
    PSays(250201, 2, 0.1f);
    Combat(0);
    Stamp(kTA);
    SetStep(1, true);
}
void Step1(OBJ_tdst_GameObject*) {
    if (!After(kTA, 5.5f)) return;
    // The line is dropped if event 35 has already been enabled, but combat comes back either way.
    if (!Ever(35)) CSays(250102, 1, 0.1f);
    Combat(1);
    SetStep(1, false);
}

void First2(OBJ_tdst_GameObject*) { PSays(250105, 2, 0.1f); }

void First3(OBJ_tdst_GameObject*) {
    Clear();
    GoTo(Target(15));
}
void Play3(OBJ_tdst_GameObject*) {
    Reactions(0);
    CSays(250104, 1, 13.0f);
    PSays(250104, 2, 1.0f);
    Stamp(kTA);
    SetStep(3, true);
}
// Second leg of event 3: 3.5 seconds after the play, the walk to target 15 is replaced by one to
// target 23. The bit is cleared so that the order is given once.
void Step3(OBJ_tdst_GameObject*) {
    if (!After(kTA, 3.5f)) return;
    Clear();
    GoTo(Target(23));
    SetStep(3, false);
}

void First4(OBJ_tdst_GameObject*) {
    if (Played(16)) CSays(250103, 1, 0.1f);
}
void Play4(OBJ_tdst_GameObject*) {
    if (Played(4)) return;
    SetStep(4, true);
    Stamp(kTA);
    Reactions(0);
}
// Waits for two things in either order: 5 seconds since the play and event 18 having been enabled.
// If 18 comes after 20 seconds, the step ends then; if it comes after 2, the step ends at 5.
void Step4(OBJ_tdst_GameObject*) {
    if (After(kTA, 5.0f) && !State(1) && Ever(18)) {
        SetState(1, true);
        SetStep(4, false);
    }
}

// The exchange belongs between event 4 being enabled and event 20 being played. State 5 keeps it
// from being repeated when the event is enabled again.
void Each5(OBJ_tdst_GameObject*) {
    if (Played(20) || State(5) || !Ever(4)) return;
    CSays(250103, 2, 1.0f);
    PSays(250103, 3, 0.1f);
    SetState(5, true);
}
void Play5(OBJ_tdst_GameObject*) {
    SetStep(5, true);
    Stamp(kTB);
    Reactions(1);
    // State 16 blocks Disable6, so clearing it lets that handler steer Nalith again after this
    // event.
    SetState(16, false);
}
// Two stages on one clock. At 5 seconds the camera voice line and the walk to target 4 come once,
// guarded by state 2; from 10 seconds on the step ends as soon as event 16 is enabled.
void Step5(OBJ_tdst_GameObject*) {
    if (After(kTB, 5.0f) && !State(2)) {
        EventChannel_Voice(EventChannel_pst_Camera(), 250105, 0, 0, 0.1f);
        GoTo(Target(4));
        SetState(2, true);
    }
    if (After(kTB, 10.0f) && Enabled(16)) SetStep(5, false);
}

void First6(OBJ_tdst_GameObject*) { CSays(250104, 0, 0.1f); }
// The comparison flips the meaning of the direction once event 5 has been played. Before it, a
// Tarvo heading towards -y gives true == false, so Nalith follows, and any other heading sends her
// to target 4. After it, -y gives true == true and sends her to target 4, and other headings make
// her follow.
void Disable6(OBJ_tdst_GameObject*) {
    if (!Played(3) || State(16) || Ever(21) || (Played(4) && !Played(5))) return;
    // Ahead of her, or back: she waits at the place or keeps with the hero.
    const bool to_place = Heading(0.0f, -1.0f, 0.0f) == Played(5);
    Clear();
    if (to_place) {
        GoTo(Target(4));
    } else {
        Follow();
    }
}
// The object is looked up before Clear, so when 2506 is not registered the orders Nalith already
// has are kept and no step starts.
void Play6(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* o = Registered(2506);
    if (!o) return;
    Clear();
    GoTo(o);
    SetStep(6, true);
    Stamp(kTA);
}
void Step6(OBJ_tdst_GameObject*) {
    if (!After(kTA, 5.0f) || State(3)) return;
    Clear();
    GoTo(Target(16));
    SetState(3, true);
    SetStep(6, false);
}

// Steers Nalith by the hero's direction each time it is called, until event 1 has been enabled;
// from then on event 1's own orders stand.
void Disable7(OBJ_tdst_GameObject*) {
    if (Ever(1)) return;
    Clear();
    if (Heading(1.0f, 0.0f, 0.0f)) {
        GoTo(Target(26));
    } else {
        Follow();
    }
}
void Play7(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* o = Registered(2506);
    if (!o) return;
    Clear();
    // One Clear is followed by two orders, target 25 first and the registered object second; a
    // Clear between them would drop the first.
    GoToAndFace(Target(25));
    GoTo(o);
    SetStep(7, true);
    Stamp(kTA);
}
void Step7(OBJ_tdst_GameObject*) {
    if (!After(kTA, 6.0f)) return;
    CSays(250302, 1, 0.1f);
    SetStep(7, false);
}

void First8(OBJ_tdst_GameObject*) {
    CSays(250302, 0, 3.0f);
    Clear();
    GoTo(Target(25));
}
void Play8(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* o = Registered(2508);
    if (!o) return;
    Clear();
    GoTo(o);
    Stamp(kTB);
    SetStep(8, true);
}
void Step8(OBJ_tdst_GameObject*) {
    if (After(kTB, 15.0f) && !Ever(10)) {
        CSays(250302, 7, 0.1f);
        SetStep(8, false);
    }
}

// Arms the reminder in Frame9, which is said 10 seconds later unless event 7 has been played.
// Play9 stamps the same time, so it pushes a waiting reminder back by another 10 seconds.
void First9(OBJ_tdst_GameObject*) {
    CSays(250302, 3, 0.1f);
    Stamp(kTA);
    SetArmed(9, true);
}
void Play9(OBJ_tdst_GameObject*) {
    Stamp(kTA);
    SetStep(9, true);
}
void Frame9(OBJ_tdst_GameObject*) {
    if (After(kTA, 10.0f) && !Played(7)) {
        CSays(250104, 4, 0.1f);
        SetArmed(9, false);
    }
}
void Step9(OBJ_tdst_GameObject*) {
    if (After(kTA, 10.0f) && !Ever(12)) SetStep(9, false);
}

void Play10(OBJ_tdst_GameObject*) {
    CSays(250302, 12, 0.1f);
    Stamp(kTB);
    SetStep(10, true);
}
void Step10(OBJ_tdst_GameObject*) {
    if (!After(kTB, 1.5f)) return;
    Clear();
    GoTo(Target(22));
    SetStep(10, false);
}

void First11(OBJ_tdst_GameObject*) {
    CSays(250302, 8, 0.1f);
    Stamp(kTA);
    SetArmed(11, true);
}
// The same pattern as Frame9, with event 9 as the one that makes the reminder needless.
void Frame11(OBJ_tdst_GameObject*) {
    if (After(kTA, 10.0f) && !Played(9)) {
        CSays(250302, 9, 0.1f);
        SetArmed(11, false);
    }
}

// Does nothing until event 9 has been played. The message goes out only when object 2508 was found
// and the interaction was ordered, so the receiver does not hear of an interaction that was not
// started.
void First12(OBJ_tdst_GameObject* channel) {
    if (!Played(9)) return;
    CSays(250302, 10, 0.5f);
    OBJ_tdst_GameObject* o = Registered(2508);
    if (!o) return;
    Clear();
    Interact(o);
    SendReached(channel, Channel2500_mo_MessageTarget2);
}
void Play12(OBJ_tdst_GameObject*) {
    PSays(250104, 4, 0.1f);
    if (OBJ_tdst_GameObject* o = Registered(2504)) GoTo(o);
}

void Play13(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* o = Registered(2511);
    if (!o) return;
    Clear();
    GoTo(o);
}

// State 9 is set last, after the interaction has been ordered, so a missing object 2513 leaves the
// event open for a later call.
void Each14(OBJ_tdst_GameObject*) {
    if (!Played(10) || State(9)) return;
    PSays(250302, 13, 0.1f);
    PSays(250302, 14, 3.5f);
    OBJ_tdst_GameObject* o = Registered(2513);
    if (!o) return;
    Interact(o);
    SetArmed(14, false);
    SetState(9, true);
}
void Play14(OBJ_tdst_GameObject*) {
    CSays(250302, 5, 3.5f);
    CSays(250302, 6, 15.0f);
    Stamp(kTD);
    SetStep(14, true);
}
// When object 2508 is missing the step bit stays set, and the lookup is tried again on the next
// run.
void Step14(OBJ_tdst_GameObject*) {
    if (!After(kTD, 5.0f)) return;
    OBJ_tdst_GameObject* o = Registered(2508);
    if (!o) return;
    Clear();
    Interact(o);
    SetStep(14, false);
}

// Starts the joint action when Nalith and Tarvo are close together, after event 3 and before event
// 5. State 16 admits it once and also keeps Disable6 and Disable37 from sending Nalith elsewhere
// meanwhile.
void Each16(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* c = C();
    OBJ_tdst_GameObject* p = P();
    if (!c || !p) return;
    if (!Played(3) || Played(5) || State(16)) return;
    MATH_tdst_Vector pc{}, pp{};
    AI_EvalFunc_OBJPosGet_C(c, &pc);
    AI_EvalFunc_OBJPosGet_C(p, &pp);
    const MATH_tdst_Vector d{pc.x - pp.x, pc.y - pp.y, pc.z - pp.z};
    // Height is tested on its own and again as part of the distance. An offset of (3, 3.5, 0.5)
    // has length about 4.64 and passes; (3, 4, 0.5) has about 5.02 and fails, as does (0, 0, 1) by
    // height alone.
    if (std::fabs(d.z) >= 1.0f || MATH_fNormVector(&d) >= 5.0f) return;
    Stamp(kTC);
    SetArmed(16, true);
    SetState(16, true);
}
// States 10 and 11 mark the line and the interaction separately. If object 2512 is missing, the
// event stays armed and tries again, and state 10 keeps the line from being said twice.
void Frame16(OBJ_tdst_GameObject*) {
    if (After(kTC, 0.0f) && !State(10)) {
        PSays(250104, 3, 0.1f);
        SetState(10, true);
    }
    if (After(kTC, 0.0f) && !State(11)) {
        OBJ_tdst_GameObject* o = Registered(2512);
        if (!o) return;
        Interact(o);
        SetState(11, true);
        SetArmed(16, false);
    }
}

void First17(OBJ_tdst_GameObject*) {
    Clear();
    GoToAndFace(Target(3));
}
void Each17(OBJ_tdst_GameObject*) {
    if (!Played(3) || Played(5) || State(22)) return;
    PSays(250105, 2, 1.5f);
    SetState(22, true);
}
void Play17(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* o = Registered(2508);
    if (!o) return;
    Clear();
    GoTo(o);
}

void Each18(OBJ_tdst_GameObject*) { SetState(14, true); }

void First19(OBJ_tdst_GameObject*) {
    SetArmed(19, true);
    Stamp(kTA);
}
// Also called directly by Restore, so it must work without a preceding First19 and must not depend
// on the played bit, which it does not set itself.
void Play19(OBJ_tdst_GameObject*) {
    Clear();
    GoTo(Target(19));
    Stamp(kTA);
    CSays(260101, 3, 3.0f);
    PSays(260101, 4, 0.1f);
    CSays(260101, 5, 0.1f);
    PSays(260101, 6, 5.0f);
    CSays(260101, 7, 0.1f);
    SetStep(19, true);
}
void Frame19(OBJ_tdst_GameObject*) {
    if (After(kTA, 2.0f) && Enabled(14)) {
        CSays(250104, 0, 0.1f);
        SetArmed(19, false);
    }
}
// At 3 seconds Nalith is sent on from target 19 to target 20, once, by way of state 19. The step
// bit stays until 10 seconds have passed, since both tests use the same stamp.
void Step19(OBJ_tdst_GameObject*) {
    if (After(kTA, 3.0f) && !State(19)) {
        Clear();
        GoTo(Target(20));
        SetState(19, true);
    }
    if (After(kTA, 10.0f)) SetStep(19, false);
}

void First20(OBJ_tdst_GameObject*) {
    SetArmed(20, true);
    // Marks the watch as unfinished; Frame20 does nothing until Watch20 stamps this time.
    aivars::Float(kTD) = 0.0f;
}
// Once event 21 counts as enabled, a play is accepted only with state 23 set, that is, after
// Disable23 sent Nalith to target 11. That state is used up here, so each such wait allows one
// more play.
void Play20(OBJ_tdst_GameObject*) {
    if (Ever(21) && !State(23)) return;
    if (!Played(5)) return;
    Clear();
    GoToAndFace(Target(12));
    SetState(23, false);
    // Set by hand, without event 21 itself arriving. It stops Disable6, Disable22 and Disable37
    // from steering Nalith and opens EachRejoin.
    SetEver(21, true);
}
// The hero must leave the band of actions 1070-1074, enter 1071-1073 and
// leave it again; one stage a frame.
void Watch20(OBJ_tdst_GameObject* channel) {
    OBJ_tdst_GameObject* p = P();
    AI_Instance* hero = p ? AI_MainActorInstanceResolve(plat::ToEngineAddress(p)) : nullptr;
    // The hero's block must reach past the 4 bytes of the action id before it is read; this also
    // ends the watch for the frame when there is no hero.
    if (!AI_b_InstanceHasBlock(hero, static_cast<uint32_t>(Tarvo_mi_ActionId) + 4u)) return;
    // For actions 1000, 1072, 1000 on three frames, the first sets state 17, the second state 20,
    // and the third stamps time D and sends the message. Values 1070 and 1074 advance nothing, as
    // they are neither outside nor in the inner range.
    const int32_t v = aivars::Int(hero, Tarvo_mi_ActionId);
    const bool outside = v < 1070 || v > 1074;
    const bool stage = Played(7) && !Played(14);
    if (stage && !State(17) && outside) {
        SetState(17, true);
    } else if (stage && !State(20) && State(17) && v >= 1071 && v <= 1073) {
        SetState(20, true);
    } else if (State(17) && State(20) && stage && outside && aivars::Float(kTD) == 0.0f) {
        // The stamp makes time D nonzero, which fails the test above on later frames, so the
        // message is sent once.
        Stamp(kTD);
        SendReached(channel, Channel2500_mo_MessageTarget);
    }
}
// Follows the stamp made by Watch20: the hero's line at 2.5 seconds, once through state 15, then
// the interaction at 6 seconds. The event stays armed until object 2506 is found.
void Frame20(OBJ_tdst_GameObject*) {
    if (aivars::Float(kTD) == 0.0f) return;
    if (After(kTD, 2.5f) && !State(15)) {
        PSays(250302, 2, 0.1f);
        SetState(15, true);
    }
    if (After(kTD, 6.0f)) {
        OBJ_tdst_GameObject* o = Registered(2506);
        if (!o) return;
        Interact(o);
        SetArmed(20, false);
    }
}

void First21(OBJ_tdst_GameObject*) { Reactions(1); }

void Disable22(OBJ_tdst_GameObject*) {
    if (!Played(5) || Ever(21)) return;
    Clear();
    if (Heading(0.0f, -1.0f, 0.0f)) {
        GoTo(Target(13));
    } else {
        Follow();
    }
}

// State 23 records which branch was taken: true while Nalith waits at target 11, false while she
// follows. Play20 reads it to decide whether it may run again.
void Disable23(OBJ_tdst_GameObject*) {
    if (!Played(5) || Ever(39)) return;
    Clear();
    if (Heading(1.0f, 0.0f, 0.0f)) {
        GoTo(Target(11));
        SetState(23, true);
    } else {
        Follow();
        SetState(23, false);
    }
}

// Events 27 and 40: back to the hero once 21 has come and 39 not.
void EachRejoin(OBJ_tdst_GameObject*) {
    if (Ever(39) || !Ever(21)) return;
    Clear();
    Follow();
    SetState(23, false);
}

void First29(OBJ_tdst_GameObject*) {
    Clear();
    Follow();
}

// The walk is held back by half a second and done in Frame30, while combat goes off at once.
void First30(OBJ_tdst_GameObject*) {
    Stamp(kTB);
    SetArmed(30, true);
    Combat(0);
    PSays(260101, 0, 2.5f);
}
void Frame30(OBJ_tdst_GameObject*) {
    if (!After(kTB, 0.5f)) return;
    Clear();
    GoTo(Target(18));
    SetArmed(30, false);
}

void First31(OBJ_tdst_GameObject*) {
    CSays(260101, 1, 0.1f);
    Combat(0);
}

// The state bit is set only after the interaction has been ordered, so a missing object 2519 is
// retried on the next call. The same bit feeds UpdateBusy, which uses it to tell that this order
// was given.
void Each32(OBJ_tdst_GameObject*) {
    Combat(0);
    if (State(Channel2500_C_State_SentToInteraction)) return;
    OBJ_tdst_GameObject* o = Registered(2519);
    if (!o) return;
    Interact(o);
    SetState(Channel2500_C_State_SentToInteraction, true);
}

void First33(OBJ_tdst_GameObject*) {
    Clear();
    GoTo(Target(18));
}

void First34(OBJ_tdst_GameObject*) { Combat(1); }

void First35(OBJ_tdst_GameObject*) {
    // The narration line once per saved game.
    if (EventChannel_bOnce(15)) EventChannel_Voice(EventChannel_pst_Camera(), 250103, 0, 0, 2.0f);
    Reactions(1);
}

// Passes 1 when Tarvo heads towards -x and 0 otherwise, until event 16 has been played. The call
// needs somewhere to write a result, which is ignored here.
void Disable36(OBJ_tdst_GameObject*) {
    if (Played(16)) return;
    if (OBJ_tdst_GameObject* c = C()) {
        int32_t unused = 0;
        Nalith_fn_SetStatusTimer(c, &unused, Heading(-1.0f, 0.0f, 0.0f) ? 1 : 0);
    }
}

// Covers the stretch after event 3 and before events 4 and 5. A heading towards +y makes Nalith
// follow; any other, sideways included, sends her to target 23.
void Disable37(OBJ_tdst_GameObject*) {
    if (!Played(3) || Played(4) || Played(5) || State(16) || Ever(21)) return;
    Clear();
    if (Heading(0.0f, 1.0f, 0.0f)) {
        Follow();
    } else {
        GoTo(Target(23));
    }
}

void Disable38(OBJ_tdst_GameObject*) {
    if (Ever(8)) return;
    Clear();
    if (Heading(0.0f, 1.0f, 0.0f)) {
        Follow();
    } else {
        GoTo(Target(24));
    }
}

void First39(OBJ_tdst_GameObject*) {
    Clear();
    GoTo(Target(24));
    Combat(0);
    Reactions(0);
}

// Each row is keyed by its event number, so gaps such as 15 and 28 are allowed. The handler's
// position decides its role: first enable comes second in the row, Each fourth, Disable fifth and
// Play last.
const EventChannel_tdst_Event kEvents[] = {
    {0, First0, nullptr, nullptr, nullptr, Play0},
    {1, First1, nullptr, nullptr, nullptr, Play1},
    {2, First2},
    {3, First3, nullptr, nullptr, nullptr, Play3},
    {4, First4, nullptr, nullptr, nullptr, Play4},
    {5, nullptr, nullptr, Each5, nullptr, Play5},
    {6, First6, nullptr, nullptr, Disable6, Play6},
    {7, nullptr, nullptr, nullptr, Disable7, Play7},
    {8, First8, nullptr, nullptr, nullptr, Play8},
    {9, First9, nullptr, nullptr, nullptr, Play9},
    {10, nullptr, nullptr, nullptr, nullptr, Play10},
    {11, First11},
    {12, First12, nullptr, nullptr, nullptr, Play12},
    {13, nullptr, nullptr, nullptr, nullptr, Play13},
    {14, nullptr, nullptr, Each14, nullptr, Play14},
    {16, nullptr, nullptr, Each16},
    {17, First17, nullptr, Each17, nullptr, Play17},
    {18, nullptr, nullptr, Each18},
    {19, First19, nullptr, nullptr, nullptr, Play19},
    {20, First20, nullptr, nullptr, nullptr, Play20},
    {21, First21},
    {22, nullptr, nullptr, nullptr, Disable22},
    {23, nullptr, nullptr, nullptr, Disable23},
    {27, nullptr, nullptr, EachRejoin},
    {29, First29},
    {30, First30},
    {31, First31},
    {32, nullptr, nullptr, Each32},
    {33, First33},
    {34, First34},
    {35, First35},
    {36, nullptr, nullptr, nullptr, Disable36},
    {37, nullptr, nullptr, nullptr, Disable37},
    {38, nullptr, nullptr, nullptr, Disable38},
    {39, First39},
    {40, nullptr, nullptr, EachRejoin},
};

// Armed work of events 0-39 first (40-44 are never looked at), then the
// steps.
const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 9, nullptr, Frame9},   {kArmed, 11, nullptr, Frame11},  {kArmed, 16, nullptr, Frame16},
    {kArmed, 19, nullptr, Frame19}, {kArmed, 20, Watch20, Frame20},  {kArmed, 30, nullptr, Frame30},
    {kSteps, 1, nullptr, Step1},    {kSteps, 3, nullptr, Step3},     {kSteps, 4, nullptr, Step4},
    {kSteps, 5, nullptr, Step5},    {kSteps, 6, nullptr, Step6},     {kSteps, 7, nullptr, Step7},
    {kSteps, 8, nullptr, Step8},    {kSteps, 9, nullptr, Step9},     {kSteps, 10, nullptr, Step10},
    {kSteps, 14, nullptr, Step14},  {kSteps, 19, nullptr, Step19},
};

// The enabled words are in neither store, so they do not survive a reload through these slots. The
// slot numbers are the saved format: changing their order would make older saves load into the
// wrong variables.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel2500_mi_EventEverEnabled), EventChannel_IntSlot(1, Channel2500_mi_EventArmed),
    EventChannel_IntSlot(2, Channel2500_mi_EventSteps),       EventChannel_IntSlot(3, Channel2500_mi_EventPlayed),
    EventChannel_IntSlot(4, Channel2500_mi_EventState),       EventChannel_TimeSlot(5, Channel2500_mf_EventTimeA),
    EventChannel_TimeSlot(6, Channel2500_mf_EventTimeB),
};

// The second store, in the same slots: the high words and times C and D.
constexpr int32_t kSecondInts[] = {Channel2500_mi_EventEverEnabledHigh, Channel2500_mi_EventArmedHigh,
                                   Channel2500_mi_EventStepsHigh, Channel2500_mi_EventPlayedHigh,
                                   Channel2500_mi_EventStateHigh};
// These follow the five integers, so time C goes to slot 5 and time D to slot 6.
constexpr int32_t kSecondTimes[] = {Channel2500_mf_EventTimeC, Channel2500_mf_EventTimeD};

// The store object's owner key is the first word of its own block; an
// object without a block has none (nothing kept).
const EventChannel_tdst_Layout kStoreLayout = {
    .i_Base = 0, .i_EnableCount = 0, .i_PlayCount = 0, .ul_BufferSize = 4, .i_Owner = 0};

// Keeps the high words and times C and D under the store object's own key, which is why the slot
// numbers can repeat those of the channel. Without a store object nothing is written.
void SaveSecond(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* store = EventChannel_pst_Ref(Channel2500_mo_StateStore);
    if (!store) return;
    int32_t ints[5];
    float times[2];
    for (int i = 0; i < 5; ++i) ints[i] = aivars::Int(kSecondInts[i]);
    for (int i = 0; i < 2; ++i) {
        const float t = aivars::Float(kSecondTimes[i]);
        // Times are saved relative to now, since the clock may differ after a reload. A stamp of
        // 100 saved at 130 is stored as -30; loaded at 12 it becomes -18, still 30 seconds ago.
        // Zero stays zero, because it means not stamped.
        times[i] = t != 0.0f ? t - Now() : 0.0f;
    }
    for (int i = 0; i < 5; ++i) EventChannel_fn_SaveValue(store, kStoreLayout, i, ints[i]);
    for (int i = 0; i < 2; ++i) EventChannel_fn_SaveFloat(store, kStoreLayout, 5 + i, times[i]);
}

// The mirror of SaveSecond: the slot order and the treatment of zero times must match it.
void LoadSecond(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* store = EventChannel_pst_Ref(Channel2500_mo_StateStore);
    if (!store) return;
    int32_t ints[5];
    float times[2];
    for (int i = 0; i < 5; ++i) EventChannel_fn_LoadValue(store, kStoreLayout, &ints[i], i);
    for (int i = 0; i < 2; ++i) EventChannel_fn_LoadFloat(store, kStoreLayout, &times[i], 5 + i);
    for (int i = 0; i < 5; ++i) aivars::Int(kSecondInts[i]) = ints[i];
    for (int i = 0; i < 2; ++i) aivars::Float(kSecondTimes[i]) = times[i] != 0.0f ? times[i] + Now() : 0.0f;
}

// Busy means that event 32 has sent Nalith to the interaction but event 19, which continues from
// there, has not been played. The layout hooks this in as the save fix-up, so that the saved state
// word carries the current answer.
void UpdateBusy(OBJ_tdst_GameObject*) {
    SetState(Channel2500_C_State_Busy, State(Channel2500_C_State_SentToInteraction) && !Played(19));
}

// Takes up the scene again after a reload that fell between events 32 and 19: it sends Nalith to
// target 19 and plays event 19 directly. Without the busy state it changes nothing.
void Restore(OBJ_tdst_GameObject* channel) {
    if (!State(Channel2500_C_State_Busy)) return;
    Clear();
    GoToAndFace(Target(19));
    Play19(channel);
    // Play19 was called as a plain function and does not mark itself played. Without this, the
    // next UpdateBusy would find the interaction bit still set and raise busy again.
    SetPlayed(19, true);
    SetState(Channel2500_C_State_Busy, false);
}

// Byte offsets of the 30 target references, 4 apart: 84 + 4 * 29 = 200 is the last. The assertion
// below catches a changed count but not a changed start.
constexpr int32_t kTargets[] = {
    84,  88,  92,  96,  100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140,
    144, 148, 152, 156, 160, 164, 168, 172, 176, 180, 184, 188, 192, 196, 200,
};
static_assert(sizeof kTargets / sizeof kTargets[0] == Channel2500_C_TargetCount);

// No channel number; both listeners.
constexpr EventChannel_tdst_StartSteps kSteps2500{-1, true, true};

// Variables are reached by fixed offsets, so this must hold before any of them is touched; it
// guards against running on an instance with a smaller block.
bool Mine() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Channel2500_C_BufferSize); }

}  // namespace

const AI_tdst_ModelLayout Channel2500_gst_Layout = {"EventChannel2500", Channel2500_C_Model, Channel2500_C_BufferSize,
                                                     kVars};

// Enable events run from 0 to 44 and play events from 0 to 24, so a handler added to kEvents must
// stay within these counts.
const EventChannel_tdst_Layout Channel2500_gst_Channel = {
    .i_Base = 2500,
    .i_EnableCount = 45,
    .i_PlayCount = 25,
    .ul_BufferSize = Channel2500_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = kEnabled,
    .st_EverEnabled = kEver,
    .i_Owner = Channel2500_mk_owner,
    .i_Tarvo = Channel2500_mo_Tarvo,
    .i_Nalith = Channel2500_mo_Nalith,
    .b_MainKeepsNalith = true,
    .i_RestorePending = Channel2500_mi_RestorePending,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
    .st_Targets = kTargets,
    .pfn_Restore = Restore,
    .pfn_SaveFixUp = UpdateBusy,
    .pfn_SaveSecond = SaveSecond,
    .pfn_LoadSecond = LoadSecond,
};

int32_t Channel2500_trk_Main() { return EventChannel_MainTrack(Channel2500_gst_Channel); }

int32_t Channel2500_trk_Trigger() { return EventChannel_TriggerTrack(Channel2500_gst_Channel); }

// The world reset of the store object comes before the state is loaded, because LoadSecond reads
// from that object.
int32_t Channel2500_trk_Start() {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    EventChannel_StartCommon(Channel2500_gst_Channel, kSteps2500);
    if (!channel || !Mine()) return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* global = EventChannel_pst_Global()) Global_fn_ChangeGameFlags(global, 1, 0);
    if (OBJ_tdst_GameObject* store = EventChannel_pst_Ref(Channel2500_mo_StateStore))
        AI_EvalFunc_OBJWorldReset_C(store);
    EventChannel_fn_LoadState(channel, Channel2500_gst_Channel);
    return AI_C_CodeCompiledEnd;
}

// The shared end work runs first and the store object is destroyed after it. When there is a
// store, the track's result is that of the destroy call.
int32_t Channel2500_trk_End() {
    EventChannel_EndCommon(Channel2500_gst_Channel, kSteps2500);
    if (!AI_gpst_CurrentGameObject || !Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* store = EventChannel_pst_Ref(Channel2500_mo_StateStore);
    if (!store) return AI_C_CodeCompiledEnd;
    return AI_EvalFunc_OBJDestroy_C(store);
}

int32_t Channel2500_trk_Save() { return EventChannel_SaveTrack(Channel2500_gst_Channel); }

// The context makes the given channel the current one while it is in scope, which Mine and State
// depend on. The answer is the stored bit, not a fresh calculation, and a block that is too small
// gives 0.
void Channel2500_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy) {
    AI_ProcedureContext context(channel);
    *busy = Mine() && State(Channel2500_C_State_Busy) ? 1 : 0;
}

// Recomputes the bit that Channel2500_fn_bIsBusy reports; call it first when the answer must
// reflect events since the last update.
void Channel2500_fn_UpdateBusyFlag(OBJ_tdst_GameObject* channel) {
    AI_ProcedureContext context(channel);
    if (Mine()) UpdateBusy(channel);
}

// Acts only if the busy bit is set at the time of the call, and clears it, so a second call has no
// effect.
void Channel2500_fn_Restore(OBJ_tdst_GameObject* channel) {
    AI_ProcedureContext context(channel);
    if (Mine()) Restore(channel);
}
