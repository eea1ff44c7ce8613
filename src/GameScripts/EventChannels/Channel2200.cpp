/*
 * Directs the companion through a long stretch of level by reacting to 31 numbered events, with
 * lines for her, the hero and the narrator. Handlers seldom rely on the order in which events
 * arrive: they test the played, ever-enabled and state bits and act only when the combination
 * fits. One thread leads through plays 3, 19, 4 and 11 to the object 2216, whose order sets state
 * 19 and lets event 20 start the timed walk of event 16. Another leads through the object 2212 and
 * state 16 to play 14. Timed work runs from the trigger table while its armed or step bit is set.
 */
#include "GameScripts/EventChannels/Channel2200.h"

#include <cmath>
#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/ChannelActs.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_Event2Count", Channel2200_mi_Event2Count, T::Int},
    {"mf_EventTimeC", Channel2200_mf_EventTimeC, T::Float},
    {"mi_Event25Count", Channel2200_mi_Event25Count, T::Int},
    {"mi_EventPlayed", Channel2200_mi_EventPlayed, T::Int},
    {"mf_PlayValue", Channel2200_mf_PlayValue, T::Float},
    {"mi_EventEnabled", Channel2200_mi_EventEnabled, T::Int},
    {"mi_PlayValue2", Channel2200_mi_PlayValue2, T::Int},
    {"mi_EventSteps", Channel2200_mi_EventSteps, T::Int},
    {"mi_EventArmed", Channel2200_mi_EventArmed, T::Int},
    {"mi_EventState", Channel2200_mi_EventState, T::Int},
    {"mf_EventTimeA", Channel2200_mf_EventTimeA, T::Float},
    {"mi_EventEverEnabled", Channel2200_mi_EventEverEnabled, T::Int},
    {"mf_EventTimeB", Channel2200_mf_EventTimeB, T::Float},
    {"mo_MessageTarget", Channel2200_mo_MessageTarget, T::Object},
    {"mk_owner", Channel2200_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_RestorePending", Channel2200_mi_RestorePending, T::Int},
    // An array: its count word sits just before the elements.
    {"mo_Targets", Channel2200_mo_Targets - 4, T::Object, Channel2200_C_TargetCount},
    {"mo_Tarvo", Channel2200_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel2200_mo_Nalith, T::Object},
};

// Played, enabled and ever-enabled bits go by event number. Armed and step bits switch the entries
// of kTriggers on and off. State bits have a numbering of their own, so state 16 has nothing to do
// with event 16.
constexpr EventChannel_tdst_Mask kPlayed{Channel2200_mi_EventPlayed};
constexpr EventChannel_tdst_Mask kEnabled{Channel2200_mi_EventEnabled};
constexpr EventChannel_tdst_Mask kEver{Channel2200_mi_EventEverEnabled};
constexpr EventChannel_tdst_Mask kSteps{Channel2200_mi_EventSteps};
constexpr EventChannel_tdst_Mask kArmed{Channel2200_mi_EventArmed};
constexpr EventChannel_tdst_Mask kState{Channel2200_mi_EventState};

bool Played(int32_t n) { return EventChannel_bTestBit(kPlayed, n); }
bool Ever(int32_t n) { return EventChannel_bTestBit(kEver, n); }
bool State(int32_t n) { return EventChannel_bTestBit(kState, n); }
void SetPlayed(int32_t n, bool on) { EventChannel_SetBit(kPlayed, n, on); }
void SetArmed(int32_t n, bool on) { EventChannel_SetBit(kArmed, n, on); }
void SetStep(int32_t n, bool on) { EventChannel_SetBit(kSteps, n, on); }
void SetState(int32_t n, bool on) { EventChannel_SetBit(kState, n, on); }

float Now() { return AI_EvalFunc_TIMEGet_C(); }
// One clock serves events 8, 16 and 19: whichever stamps it last restarts the time the others
// measure.
void StampA() { aivars::Float(Channel2200_mf_EventTimeA) = Now(); }
bool AfterA(float seconds) {
    return AI_EvalFunc_TIMEElapsed_C(aivars::Float(Channel2200_mf_EventTimeA), seconds) != 0;
}
float PlayValue() { return aivars::Float(Channel2200_mf_PlayValue); }

// The object references are looked up again at each call and may be null, so callers that read a
// position check them first.
OBJ_tdst_GameObject* C() { return EventChannel_pst_Ref(Channel2200_mo_Nalith); }
OBJ_tdst_GameObject* P() { return EventChannel_pst_Ref(Channel2200_mo_Tarvo); }
OBJ_tdst_GameObject* Cam() { return EventChannel_pst_Camera(); }
// Targets lie four bytes apart, so Target(13) is read 52 bytes past the first. The index is not
// checked; it must stay between 0 and 14.
OBJ_tdst_GameObject* Target(int32_t k) { return EventChannel_pst_Ref(Channel2200_mo_Targets + 4 * k); }

void Says(OBJ_tdst_GameObject* who, int32_t bank, int32_t line, float delay) {
    EventChannel_Voice(who, bank, line, 0, delay);
}
void Clear() { ChannelActs_Clear(C()); }
void GoTo(OBJ_tdst_GameObject* o) { ChannelActs_GoTo(C(), o); }
void GoToAndFace(OBJ_tdst_GameObject* o) { ChannelActs_GoToAndFace(C(), o); }
void Interact(OBJ_tdst_GameObject* o) { ChannelActs_Interact(C(), o); }
void Follow() { ChannelActs_Follow(C()); }
void Combat(int32_t on) { ChannelActs_Combat(C(), on); }
OBJ_tdst_GameObject* Registered(int32_t id) { return ChannelActs_pst_Registered(id); }
float Heading(float x, float y, float z) { return ChannelActs_fHeading(P(), x, y, z); }

// Distance and height difference between the companion and the hero; far
// apart when one of them is missing.
void Apart(float* distance, float* height) {
    *distance = *height = 1.0e9f;
    // The far-apart values are already written, so a missing object fails every nearness test
    // instead of passing as distance 0.
    OBJ_tdst_GameObject* c = C();
    OBJ_tdst_GameObject* p = P();
    if (!c || !p) return;
    MATH_tdst_Vector pc{}, pp{};
    AI_EvalFunc_OBJPosGet_C(c, &pc);
    AI_EvalFunc_OBJPosGet_C(p, &pp);
    const MATH_tdst_Vector d{pc.x - pp.x, pc.y - pp.y, pc.z - pp.z};
    *distance = MATH_fNormVector(&d);
    *height = std::fabs(d.z);
}
float Distance() {
    float d = 0.0f, h = 0.0f;
    Apart(&d, &h);
    return d;
}

// Sends her to the interaction object 2216 with the line that state 11
// picked.
void ToInteraction2216(OBJ_tdst_GameObject* o) {
    // State 19 marks the order as given; callers test it beforehand so that neither the line nor
    // the order comes twice.
    Says(C(), 220201, State(11) ? 1 : 2, 0.1f);
    Interact(o);
    SetState(19, true);
}

// ------------------------------------------------------------------ events
void First0(OBJ_tdst_GameObject*) {
    Says(C(), 220101, 0, 1.0f);
    Says(P(), 220101, 1, 0.1f);
    Combat(1);
    // Clearing comes before the new order, here and in the other handlers, since it would
    // otherwise wipe out that order too.
    Clear();
    Follow();
}
void Play0(OBJ_tdst_GameObject*) {
    // Sends her ahead only after play 17 and before event 9 was first enabled.
    if (Played(17) && !Ever(9)) GoTo(Target(4));
}

void Play14(OBJ_tdst_GameObject* channel) {
    Says(C(), 220101, 27, 0.1f);
    ChannelActs_SendToObject(channel, Cam(), Channel2200_C_MsgType_Camera);
    Clear();
    GoTo(Target(6));
}

void Each1(OBJ_tdst_GameObject* channel) {
    // State 16 says that she was sent to the object 2212; this is the step that follows it, taken
    // once.
    if (!State(16) || Played(14)) return;
    Clear();
    GoToAndFace(Target(6));
    // The bit is set before the lookup. Without the object 2201 she still gets her order to target
    // 6, but the message and Play14's lines are left out.
    SetPlayed(14, true);
    OBJ_tdst_GameObject* o = Registered(2201);
    if (!o) return;
    ChannelActs_SendToObject(channel, o, Channel2200_C_MsgType_LevelObject);
    // Runs the play handler directly, without a play message. It clears the order given above and
    // sends her to the same target again.
    Play14(channel);
}
void Disable1(OBJ_tdst_GameObject*) {
    if (Ever(9)) return;
    Clear();
    // The sign of the heading decides: above 0 towards negative x she goes to target 1, while 0 or
    // less has her follow the hero.
    if (Heading(-1.0f, 0.0f, 0.0f) > 0.0f) {
        GoTo(Target(1));
    } else {
        Follow();
    }
}
void Play1(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* o = Registered(2214);
    // Without the registered object neither the order nor the line is given.
    if (!o) return;
    Interact(o);
    Says(C(), 220101, 26, 1.0f);
}

// Event 2's graded exchanges: at most two, and only while event 7 was never
// enabled; the count is not kept across a reload.
void Each2(OBJ_tdst_GameObject*) {
    // Until event 17 has been played nothing is said and state 4 stays set for a later enable.
    if (!Played(17)) return;
    // State 4 is left behind by Each7, so this line answers an enable of event 7 that came since
    // the last pass.
    if (State(4) && !Played(0)) Says(C(), 220101, 7, 0.1f);
    int32_t& count = aivars::Int(Channel2200_mi_Event2Count);
    if (!Ever(7) && count < 2) {
        if (count == 0) {
            Says(C(), 220101, 3, 0.1f);
            Says(P(), 220101, 4, 0.1f);
        } else if (count == 1) {
            Says(P(), 220101, 5, 0.1f);
        }
        count += 1;
    }
    SetState(4, false);
}
void Play2(OBJ_tdst_GameObject*) {
    Says(C(), 220101, 28, 0.1f);
    if (!Played(3)) GoTo(Target(7));
}

void Each3(OBJ_tdst_GameObject*) { Combat(1); }
void Disable3(OBJ_tdst_GameObject*) {
    Clear();
    // A heading of exactly 0 goes to the else branch here, so she is sent to target 13 rather than
    // following.
    if (Heading(1.0f, 0.0f, 0.0f) > 0.0f) {
        Follow();
    } else {
        GoTo(Target(13));
    }
}
void Play3(OBJ_tdst_GameObject*) {
    // Stops Frame19's reminder, which is meant only for the time before event 3 is played.
    SetArmed(19, false);
    // If event 20 was enabled before, she speaks first after 0.1 s and the hero's line has the
    // delay of 3.5 s; otherwise she alone speaks.
    if (Ever(20)) {
        Says(P(), 220101, 33, 3.5f);
        Says(C(), 220101, 32, 0.1f);
    } else {
        Says(C(), 220101, 31, 3.5f);
    }
    Clear();
    GoTo(Target(3));
}

void First4(OBJ_tdst_GameObject*) {
    Says(C(), 220301, 11, 0.1f);
    Combat(0);
}
void Play4(OBJ_tdst_GameObject*) {
    // Target 8 is the waiting place before event 11: plays 3, 19 and 4 must be in, play 11 must
    // not, and she must not already be on her way to the object 2216.
    if (!Played(3) || !Played(19) || !Played(4) || Played(11) || State(19)) return;
    Clear();
    GoTo(Target(8));
}

void Play6(OBJ_tdst_GameObject*) {
    // Only a practically full value leaves a stamp. Frame25 uses it as a mark that the value had
    // been full, not to measure time.
    if (PlayValue() > 0.9999f) aivars::Float(Channel2200_mf_EventTimeC) = Now();
}

// Only leaves a note for Each2, which speaks and clears it.
void Each7(OBJ_tdst_GameObject*) { SetState(4, true); }

void First8(OBJ_tdst_GameObject*) {
    if (Played(17)) Says(C(), 220101, 11, 1.0f);
}
void Each8(OBJ_tdst_GameObject*) {
    // State 28 lets the wait start once; later enables do not restart its clock.
    if (State(28) || !Played(17)) return;
    StampA();
    SetArmed(8, true);
    SetState(28, true);
}
void Frame8(OBJ_tdst_GameObject*) {
    // Event 9 ends the work, after this frame's.
    if (Ever(9)) SetArmed(8, false);
    if (AfterA(15.0f) && !State(5)) {
        Says(C(), 220101, 8, 0.1f);
        SetState(5, true);
    } else if (AfterA(30.0f) && !State(6)) {
        Says(C(), 220101, 9, 0.1f);
        SetState(6, true);
        SetArmed(8, false);
    }
}

void First9(OBJ_tdst_GameObject*) {
    // Opens the way for the next stretch: its channel's gate closes.
    ChannelActs_SetGroupFlag(Channel2200_C_NextGateFlag, 0);
    Combat(1);
    Says(C(), 220101, 17, 0.1f);
    Says(P(), 220101, 18, 0.1f);
    Says(C(), 220101, 19, 0.1f);
}
void Play9(OBJ_tdst_GameObject*) {
    GoTo(Target(13));
    Says(C(), 220302, 0, 0.1f);
    Combat(0);
}

void Each10(OBJ_tdst_GameObject*) {
    // The hint is given once, and only between play 23 and the moment she is sent to the object
    // 2212.
    if (State(23) || Played(1) || State(16) || !Played(23)) return;
    Says(C(), 220101, 22, 0.1f);
    SetState(23, true);
}
void Play10(OBJ_tdst_GameObject*) {
    // Event 11's enable can give the same order; state 16 keeps the two from giving it twice.
    if (!Played(23) || !Ever(9) || State(16)) return;
    OBJ_tdst_GameObject* o = Registered(2212);
    // State 16 is still clear here, so a later play or enable can try again once the object is
    // registered.
    if (!o) return;
    Says(C(), 220101, 21, 0.1f);
    Interact(o);
    SetState(16, true);
}

void Each11(OBJ_tdst_GameObject*) {
    if (!Played(23) || !Ever(9) || State(16)) return;
    // Before play 10 she only moves up to target 5; a later enable, with play 10 in, sends her to
    // the object itself.
    if (!Played(10)) {
        GoTo(Target(5));
        return;
    }
    OBJ_tdst_GameObject* o = Registered(2212);
    if (!o || State(16)) return;
    Says(C(), 220101, 21, 0.1f);
    Interact(o);
    SetState(16, true);
}
void Play11(OBJ_tdst_GameObject*) {
    // If play 3 or 19 is still to come, nothing happens here; Play19 and Each22 look at play 11
    // again later.
    if (!Played(3) || !Played(19)) return;
    OBJ_tdst_GameObject* o = Registered(2216);
    if (!o || State(19)) return;
    ToInteraction2216(o);
}

void Play12(OBJ_tdst_GameObject* channel) {
    OBJ_tdst_GameObject* o = Registered(2201);
    if (!o) return;
    Interact(o);
    Says(C(), 220101, 25, 0.1f);
    ChannelActs_SendToObject(channel, Cam(), Channel2200_C_MsgType_Camera);
}

void First14(OBJ_tdst_GameObject*) {
    // The narration line once per saved game.
    if (EventChannel_bOnce(12)) Says(Cam(), 220101, 6, 2.0f);
}

void Each15(OBJ_tdst_GameObject*) {
    if (State(8) || Played(3)) return;
    Says(P(), 220101, 16, 0.1f);
    SetState(8, true);
}

void Play16(OBJ_tdst_GameObject*) {
    Says(C(), 220201, 3, 0.1f);
    // The step bit keeps Step16 running and the stamp starts its clock. Each20 calls this handler
    // too, so the walk can begin without a play message.
    SetStep(16, true);
    StampA();
    GoTo(Target(9));
}
// The walk: she is kept heading for T[9] for 1.5 s; at 2 s and 4.5 s a
// remark each, picked by how far she is from the hero; at 7 s she goes on to
// the object 2205.
void Step16(OBJ_tdst_GameObject*) {
    if (!AfterA(1.5f)) GoTo(Target(9));
    if (AfterA(2.0f) && !State(17)) {
        Says(C(), 220201, Distance() < 25.0f ? 4 : 5, 0.1f);
        GoTo(Target(9));
        SetState(17, true);
    }
    if (AfterA(4.5f) && !State(18)) {
        Says(P(), 220201, Distance() < 25.0f ? 6 : 7, 0.1f);
        SetState(18, true);
    }
    if (AfterA(7.0f)) {
        OBJ_tdst_GameObject* o = Registered(2205);
        // The step bit is still set, so the lookup is repeated on later calls until the object
        // 2205 is registered.
        if (!o) return;
        GoTo(o);
        SetStep(16, false);
    }
}

void First17(OBJ_tdst_GameObject*) {
    Clear();
    GoTo(Target(7));
}
void Play17(OBJ_tdst_GameObject*) {
    Clear();
    GoTo(Target(1));
}

void Each18(OBJ_tdst_GameObject*) {
    if (State(24) || !Ever(12)) return;
    Says(C(), 220101, 30, 0.1f);
    SetState(24, true);
}
void Play18(OBJ_tdst_GameObject*) {
    // Running speech is cut off at every play, even when the lines below are left out.
    AI_EvalFunc_SNDVoiceStop_C();
    if (Played(18)) return;
    Says(C(), 220101, 24, 1.0f);
    Says(P(), 220101, 12, 0.1f);
}

void First19(OBJ_tdst_GameObject*) {
    StampA();
    SetArmed(19, true);
}
void Frame19(OBJ_tdst_GameObject*) {
    // The reminder comes 20 s after event 19's first enable, provided event 3 has not been played
    // by then.
    if (Played(3) || !AfterA(20.0f)) return;
    Says(C(), 220101, 29, 0.1f);
    SetArmed(19, false);
}
void Play19(OBJ_tdst_GameObject*) {
    // Three cases. With plays 3 and 11 in, she goes to the object 2216. With 3 and 4 in but not
    // 11, she waits at target 8. With 3 in but neither 4 nor 11, she gives one line, guarded by
    // state 10. Before play 3 nothing happens.
    if (Played(3) && Played(11)) {
        OBJ_tdst_GameObject* o = Registered(2216);
        if (!o || State(19)) return;
        ToInteraction2216(o);
    } else if (!Played(3) || Played(4)) {
        if (Played(3) && Played(19) && !Played(11) && !State(19)) {
            Clear();
            GoTo(Target(8));
        }
    } else if (!State(10)) {
        Says(C(), 220201, 0, 2.0f);
        SetState(10, true);
    }
}

void First20(OBJ_tdst_GameObject*) {
    if (!Played(3)) SetState(11, true);
}
void Each20(OBJ_tdst_GameObject* channel) {
    if (Played(3) && !State(9)) {
        if (EventChannel_bOnce(13)) Says(Cam(), 220102, 2, 0.1f);
        SetState(9, true);
    }
    // Once she has been sent to the object 2216, enabling event 20 starts the walk. The played bit
    // set below keeps a later enable from starting it again.
    if (State(19) && !Played(16)) {
        Clear();
        GoToAndFace(Target(9));
        Play16(channel);
        SetPlayed(16, true);
    }
}
void Disable20(OBJ_tdst_GameObject*) {
    // Once she has her order for the object 2216, leaving the area must not replace it.
    if (!Played(3) || State(19)) return;
    Clear();
    if (Heading(0.0f, -1.0f, 0.0f) > 0.0f) {
        GoTo(Target(3));
    } else {
        Follow();
    }
}

void First21(OBJ_tdst_GameObject*) {
    if (!Played(3)) Says(C(), 220102, 1, 0.1f);
}
void Play21(OBJ_tdst_GameObject*) {
    AI_EvalFunc_SNDVoiceStop_C();
    if (!Played(21)) Says(C(), 220302, 0, 1.0f);
}

void Each22(OBJ_tdst_GameObject*) {
    float d = 0.0f, h = 0.0f;
    Apart(&d, &h);
    if (Played(3) && Played(11) && Played(19)) {
        OBJ_tdst_GameObject* o = Registered(2216);
        if (!o) return;
        // She must be close and level with the hero. At 3 units to the side and 0.4 in height the
        // distance is about 3.03, and both tests pass; at 0.6 in height the second fails.
        if (!State(19) && h < 0.5f && d < 5.0f) ToInteraction2216(o);
    } else if (Played(3) && Played(19) && !Played(4)) {
        if (!State(10)) {
            // Same line as in Play19, with 7 s of delay instead of 2. Both go by state 10, so only
            // one of them says it.
            Says(C(), 220201, 0, 7.0f);
            SetState(10, true);
        }
    } else if (Played(3) && Played(19) && Played(4) && !Played(11)) {
        Clear();
        GoTo(Target(8));
    }
}

void First23(OBJ_tdst_GameObject*) { Says(C(), 220301, 2, 1.0f); }
void Disable23(OBJ_tdst_GameObject*) {
    const float v = PlayValue();
    // The remark is for a value left partway, strictly between 0.05 and 0.95, with the heading
    // towards positive y; state 30 limits it to once.
    if (Heading(0.0f, 1.0f, 0.0f) <= 0.0f || !Played(6) || State(30) || !(v > 0.05f && v < 0.95f)) return;
    Says(C(), 220301, 5, 1.0f);
    SetState(30, true);
}

void First24(OBJ_tdst_GameObject* channel) {
    Says(C(), 220202, 0, 0.1f);
    Says(P(), 220202, 1, 0.1f);
    Clear();
    GoToAndFace(Target(9));
    // Read by First25, which has its exchange only if event 24 came first.
    SetState(12, true);
    ChannelActs_SendFromChannel(channel, aivars::Ref(Channel2200_mo_MessageTarget), Channel2200_C_MsgType_Activate);
}

void First25(OBJ_tdst_GameObject*) {
    if (!Played(6) && State(12)) {
        Says(P(), 220301, 4, 0.1f);
        Says(C(), 220301, 3, 0.1f);
    }
    // None of the handlers here clears this bit, so Frame25 stays armed from now on.
    SetArmed(25, true);
}
// After play 6 stamped time C with a full value, the next value of 0.1 or
// less brings the next graded remark.
void Frame25(OBJ_tdst_GameObject*) {
    // A value of 1.0 followed by 0.05 brings a remark. Time C is then reset to 0, so further low
    // values stay silent until play 6 has seen a full value again.
    if (PlayValue() > 0.1f || aivars::Float(Channel2200_mf_EventTimeC) == 0.0f) return;
    int32_t& count = aivars::Int(Channel2200_mi_Event25Count);
    if (count == 0) {
        Says(C(), 220301, 7, 0.1f);
        Says(P(), 220301, 8, 0.1f);
    } else if (count == 1) {
        Says(P(), 220301, 9, 0.1f);
    } else {
        Says(P(), 220301, 10, 0.1f);
    }
    aivars::Float(Channel2200_mf_EventTimeC) = 0.0f;
    count += 1;
}

void First26(OBJ_tdst_GameObject*) { GoTo(Target(11)); }
void Each27(OBJ_tdst_GameObject*) { GoToAndFace(Target(10)); }
void Each28(OBJ_tdst_GameObject*) {
    if (!Played(17) || State(29)) return;
    Says(C(), 220101, 10, 0.1f);
    SetState(29, true);
}
void First29(OBJ_tdst_GameObject*) { Says(C(), 220303, 0, 1.0f); }
void First30(OBJ_tdst_GameObject*) { Says(C(), 220302, 3, 0.1f); }

// The first column is the event number; 5 and 13 have no handlers. Play16 and Play14 are also
// called directly by other handlers, so a change to them reaches beyond their own rows.
const EventChannel_tdst_Event kEvents[] = {
    {0, First0, nullptr, nullptr, nullptr, Play0},
    {1, nullptr, nullptr, Each1, Disable1, Play1},
    {2, nullptr, nullptr, Each2, nullptr, Play2},
    {3, nullptr, nullptr, Each3, Disable3, Play3},
    {4, First4, nullptr, nullptr, nullptr, Play4},
    {6, nullptr, nullptr, nullptr, nullptr, Play6},
    {7, nullptr, nullptr, Each7},
    {8, First8, nullptr, Each8},
    {9, First9, nullptr, nullptr, nullptr, Play9},
    {10, nullptr, nullptr, Each10, nullptr, Play10},
    {11, nullptr, nullptr, Each11, nullptr, Play11},
    {12, nullptr, nullptr, nullptr, nullptr, Play12},
    {14, First14, nullptr, nullptr, nullptr, Play14},
    {15, nullptr, nullptr, Each15},
    {16, nullptr, nullptr, nullptr, nullptr, Play16},
    {17, First17, nullptr, nullptr, nullptr, Play17},
    {18, nullptr, nullptr, Each18, nullptr, Play18},
    {19, First19, nullptr, nullptr, nullptr, Play19},
    {20, First20, nullptr, Each20, Disable20},
    {21, First21, nullptr, nullptr, nullptr, Play21},
    {22, nullptr, nullptr, Each22},
    {23, First23, nullptr, nullptr, Disable23},
    {24, First24},
    {25, First25},
    {26, First26},
    {27, nullptr, nullptr, Each27},
    {28, nullptr, nullptr, Each28},
    {29, First29},
    {30, First30},
};

// Armed bit 0 is never looked at.
const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 8, nullptr, Frame8},
    {kArmed, 19, Frame19},
    {kArmed, 25, Frame25},
    {kSteps, 16, nullptr, Step16},
};

// Time C and the counts of events 2 and 25 are not listed, so they are not part of the saved
// state.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel2200_mi_EventEverEnabled), EventChannel_IntSlot(1, Channel2200_mi_EventArmed),
    EventChannel_IntSlot(2, Channel2200_mi_EventSteps),       EventChannel_IntSlot(3, Channel2200_mi_EventPlayed),
    EventChannel_IntSlot(4, Channel2200_mi_EventState),       EventChannel_TimeSlot(5, Channel2200_mf_EventTimeA),
    EventChannel_TimeSlot(6, Channel2200_mf_EventTimeB),
};

// A value of exactly 0 (either sign) means the message carries none.
void TakePlayValue(OBJ_tdst_GameObject*, const AI_Message* m) {
    // Leaving early keeps the last value, so a play without one does not disturb what Frame25 and
    // Disable23 compare.
    if (m->f_Value1 == 0.0f) return;
    aivars::Float(Channel2200_mf_PlayValue) = m->f_Value1;
    int32_t second = 0;
    // Takes over the bits of the second value unconverted: a float 1.0 would arrive as the integer
    // 0x3F800000.
    std::memcpy(&second, &m->f_Value2, sizeof second);
    aivars::Int(Channel2200_mi_PlayValue2) = second;
}

// State 27 holds the gap between the order for the object 2212 and play 14. It is worked out here,
// not kept up by the handlers, so it shows the situation at the last call.
void UpdateBusy(OBJ_tdst_GameObject*) { SetState(27, State(16) && !Played(14)); }

void Restore(OBJ_tdst_GameObject* channel) {
    // Catches up on the step Each1 would have taken, for a state saved inside that gap.
    if (!State(27)) return;
    Clear();
    GoToAndFace(Target(6));
    SetPlayed(14, true);
    OBJ_tdst_GameObject* o = Registered(2201);
    if (!o) return;
    ChannelActs_SendToObject(channel, o, Channel2200_C_MsgType_LevelObject);
    Play14(channel);
    SetState(27, false);
}

// Byte offsets of the fifteen targets, from 68 to 68 + 14 * 4 = 124. The assertion below catches a
// changed count but not a shifted start.
constexpr int32_t kTargets[] = {68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124};
static_assert(sizeof kTargets / sizeof kTargets[0] == Channel2200_C_TargetCount);

constexpr EventChannel_tdst_StartSteps kSteps2200{Channel2200_C_ChannelNumber, true, true};

bool Mine() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Channel2200_C_BufferSize); }

}  // namespace

const AI_tdst_ModelLayout Channel2200_gst_Layout = {"EventChannel2200", Channel2200_C_Model, Channel2200_C_BufferSize,
                                                     kVars};

// The enable count of 31 covers events 0 to 30, the play count of 25 only 0 to 24; the highest
// event with a play handler is 21.
const EventChannel_tdst_Layout Channel2200_gst_Channel = {
    .i_Base = 2200,
    .i_EnableCount = 31,
    .i_PlayCount = 25,
    .i_GateFlag = Channel2200_C_GateFlag,
    .ul_BufferSize = Channel2200_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = kEnabled,
    .st_EverEnabled = kEver,
    .i_Owner = Channel2200_mk_owner,
    .i_Tarvo = Channel2200_mo_Tarvo,
    .i_Nalith = Channel2200_mo_Nalith,
    .i_RestorePending = Channel2200_mi_RestorePending,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
    .st_Targets = kTargets,
    .pfn_Restore = Restore,
    .pfn_SaveFixUp = UpdateBusy,
    .pfn_PlayMessage = TakePlayValue,
};

int32_t Channel2200_trk_Main() { return EventChannel_MainTrack(Channel2200_gst_Channel); }

int32_t Channel2200_trk_Trigger() { return EventChannel_TriggerTrack(Channel2200_gst_Channel); }

int32_t Channel2200_trk_Start() { return EventChannel_StartTrack(Channel2200_gst_Channel, kSteps2200, true); }

int32_t Channel2200_trk_End() { return EventChannel_EndTrack(Channel2200_gst_Channel, kSteps2200); }

int32_t Channel2200_trk_Save() { return EventChannel_SaveTrack(Channel2200_gst_Channel); }

void Channel2200_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy) {
    // Makes the given channel the current one, as Mine and State read the current instance. Mine
    // is tested first, so the state is not read from a block of another size; such a channel
    // reports 0.
    AI_ProcedureContext context(channel);
    *busy = Mine() && State(27) ? 1 : 0;
}
