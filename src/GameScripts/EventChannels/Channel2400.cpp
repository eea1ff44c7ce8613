/*
 * Steers the companion, and the talk between her and the hero, through the events of base 2400.
 * Small handlers give her orders, start voice lines and set bits that other handlers test later.
 * kEvents ties them to event numbers and kTriggers ties the repeated checks to armed and step
 * bits; both go into Channel2400_gst_Channel, which the track functions pass to the shared
 * EventChannel code. The handlers share one instance buffer, read through aivars, so the channel
 * must be the current instance when they run. UpdateBusy marks orders still pending, and Restore
 * gives them again.
 */
#include "GameScripts/EventChannels/Channel2400.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/ChannelActs.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

namespace {

using T = AI_LayoutType;

// Describes the same buffer that the handlers address by offset through aivars, so a variable
// moved here must move in its constant too.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Event26Count", Channel2400_mi_Event26Count, T::Int},
    {"mi_EventPlayed", Channel2400_mi_EventPlayed, T::Int},
    {"mi_EventEnabled", Channel2400_mi_EventEnabled, T::Int},
    {"mi_Event2Count", Channel2400_mi_Event2Count, T::Int},
    {"mi_EventSteps", Channel2400_mi_EventSteps, T::Int},
    {"mi_EventArmed", Channel2400_mi_EventArmed, T::Int},
    {"mi_EventState", Channel2400_mi_EventState, T::Int},
    {"mf_EventTimeA", Channel2400_mf_EventTimeA, T::Float},
    {"mi_EventEverEnabled", Channel2400_mi_EventEverEnabled, T::Int},
    {"mf_EventTimeB", Channel2400_mf_EventTimeB, T::Float},
    {"mi_Event24Spoken", Channel2400_mi_Event24Spoken, T::Int},
    {"mk_owner", Channel2400_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_RestorePending", Channel2400_mi_RestorePending, T::Int},
    // An array: its count word sits just before the elements.
    {"mo_Targets", Channel2400_mo_Targets - 4, T::Object, Channel2400_C_TargetCount},
    {"mo_Tarvo", Channel2400_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel2400_mo_Nalith, T::Object},
};

constexpr EventChannel_tdst_Mask kPlayed{Channel2400_mi_EventPlayed};
constexpr EventChannel_tdst_Mask kEnabled{Channel2400_mi_EventEnabled};
constexpr EventChannel_tdst_Mask kEver{Channel2400_mi_EventEverEnabled};
constexpr EventChannel_tdst_Mask kSteps{Channel2400_mi_EventSteps};
constexpr EventChannel_tdst_Mask kArmed{Channel2400_mi_EventArmed};
// Unlike the other masks, these bits are not event numbers. Bits 13 to 15 are the places reached,
// 9 to 12 the remarks made about them, 1 and 25 a hero action seen running, 0 and 22 orders
// pending for Restore. Others mark a line or an order as already given.
constexpr EventChannel_tdst_Mask kState{Channel2400_mi_EventState};

// Play8, Play21 and Play25 test their own bit to mean "played before", so they count on it still
// being clear while the first play runs.
bool Played(int32_t n) { return EventChannel_bTestBit(kPlayed, n); }
bool Ever(int32_t n) { return EventChannel_bTestBit(kEver, n); }
bool State(int32_t n) { return EventChannel_bTestBit(kState, n); }
void SetPlayed(int32_t n, bool on) { EventChannel_SetBit(kPlayed, n, on); }
void SetArmed(int32_t n, bool on) { EventChannel_SetBit(kArmed, n, on); }
void SetStep(int32_t n, bool on) { EventChannel_SetBit(kSteps, n, on); }
void SetState(int32_t n, bool on) { EventChannel_SetBit(kState, n, on); }

// Events 3, 8 and 13 share this one stamp, so a new stamp restarts a wait that is still running.
void StampA() { aivars::Float(Channel2400_mf_EventTimeA) = AI_EvalFunc_TIMEGet_C(); }
bool AfterA(float seconds) {
    return AI_EvalFunc_TIMEElapsed_C(aivars::Float(Channel2400_mf_EventTimeA), seconds) != 0;
}

// May be null. Where a handler tests it, the test comes before any bit changes, so nothing is
// marked as done while she is missing.
OBJ_tdst_GameObject* C() { return EventChannel_pst_Ref(Channel2400_mo_Nalith); }
OBJ_tdst_GameObject* P() { return EventChannel_pst_Ref(Channel2400_mo_Tarvo); }
OBJ_tdst_GameObject* Cam() { return EventChannel_pst_Camera(); }
// Elements are 4 bytes apart, so Target(3) lies 12 bytes past the first. k is not checked and must
// stay below Channel2400_C_TargetCount.
OBJ_tdst_GameObject* Target(int32_t k) { return EventChannel_pst_Ref(Channel2400_mo_Targets + 4 * k); }

void Says(OBJ_tdst_GameObject* who, int32_t bank, int32_t line, float delay) {
    EventChannel_Voice(who, bank, line, 0, delay);
}
void Clear() { ChannelActs_Clear(C()); }
void GoTo(OBJ_tdst_GameObject* o) { ChannelActs_GoTo(C(), o); }
void GoToAndFace(OBJ_tdst_GameObject* o) { ChannelActs_GoToAndFace(C(), o); }
void Interact(OBJ_tdst_GameObject* o) { ChannelActs_Interact(C(), o); }
void Follow() { ChannelActs_Follow(C()); }
// The callers use just the sign of the result. Zero counts as "go to the target" in Disable1 and
// as "follow" in the other Disable handlers.
float Heading(float x, float y, float z) { return ChannelActs_fHeading(P(), x, y, z); }
// Without a hero the result is -1, which Watch2 and Watch26 take as the action no longer running.
int32_t HeroAction() {
    OBJ_tdst_GameObject* p = P();
    return p ? AI_EvalFunc_ACTCurrentActionGet_C(p) : -1;
}

// Adds up bits 13, 14 and 15 of the state mask, giving 0 to 3. With bits 13 and 15 set (0xA000)
// the sum is 1 + 0 + 1 = 2.
int32_t PlaceCount() {
    const uint32_t state = aivars::Var<uint32_t>(Channel2400_mi_EventState);
    return static_cast<int32_t>(((state >> 13) & 1u) + ((state >> 14) & 1u) + ((state >> 15) & 1u));
}

// Plays 2, 3 and 4: the companion has reached place `flag`; one remark for
// the first, the second and the third place, each said once.
void Arrive(int32_t event, int32_t flag) {
    if (!C()) return;
    // Set before counting, so that the count includes the place just reached.
    SetState(flag, true);
    const int32_t m = PlaceCount();
    if (Played(event) || State(9)) {
        if (m == 2 && !State(10)) {
            Says(C(), 240202, 5, 4.0f);
            SetState(10, true);
        } else if (m == 3 && !State(12)) {
            Says(C(), 240202, 7, 4.0f);
            SetState(12, true);
        }
        return;
    }
    Says(C(), 240202, 4, 4.0f);
    SetState(9, true);
}

// Plays 5, 6 and 7: she has left place `flag`; down to one place, one remark.
void Leave(int32_t event, int32_t flag) {
    if (!C()) return;
    // Cleared before counting: with places 13 and 14 held, leaving 13 gives count 1 and the remark
    // may follow. Leaving the last place gives 0 and stays silent.
    SetState(flag, false);
    if (PlaceCount() != 1 || State(11)) return;
    // Event 5 has a narrower window than 6 and 7: after event 19 has played and before event 8
    // has.
    if (event == 5 && (Played(8) || !Played(19))) return;
    Says(C(), 240202, 6, 0.1f);
    // The three events share this bit. If 6 or 7 makes the remark first, event 5 neither speaks
    // nor sends her to object 2402.
    SetState(11, true);
    if (event != 5) return;
    OBJ_tdst_GameObject* o = ChannelActs_pst_Registered(2402);
    if (!o) return;
    Clear();
    GoTo(o);
}

// ------------------------------------------------------------------ events
void First0(OBJ_tdst_GameObject*) {
    if (!C()) return;
    ChannelActs_Combat(C(), 1);
    Clear();
    Follow();
}

// Waits until events 9, 10, 15 and 19 have all played, in whatever order; bit 2 then keeps the
// line from coming twice.
void Each1(OBJ_tdst_GameObject*) {
    if (Played(9) && Played(10) && Played(19) && Played(15) && !State(2)) {
        Says(C(), 240202, 12, 0.1f);
        SetState(2, true);
    }
}
// Leaves her orders alone unless event 19 has played and nothing else holds her. After play 5 she
// is held until Each29 has set bit 6; after play 9 or 10 (bit 19) until bit 8 is set; and once
// event 20 has been enabled this handler does nothing more. Past these tests, a hero heading along
// +x is followed, otherwise she goes to target 10.
void Disable1(OBJ_tdst_GameObject*) {
    if (!C() || !Played(19) || (Played(5) && !State(6))) return;
    if (State(19) && !State(8)) return;
    if (Ever(20)) return;
    Clear();
    if (Heading(1.0f, 0.0f, 0.0f) > 0.0f) {
        Follow();
    } else {
        GoTo(Target(10));
    }
}
// Bit 24 keeps Each4 from giving its random line; Play22 clears it again.
void Play1(OBJ_tdst_GameObject*) { SetState(24, true); }

void First2(OBJ_tdst_GameObject*) { SetArmed(2, true); }
void Play2(OBJ_tdst_GameObject*) { Arrive(2, 13); }
// Counts the ends of the hero's action 88 seen running in an earlier frame.
void Watch2(OBJ_tdst_GameObject*) {
    if (!Played(18)) return;
    // Once event 0 has played the hint is no longer needed, so the watch disarms itself.
    if (Played(0)) {
        SetArmed(2, false);
        return;
    }
    // Bit 1 remembers that the action was running. Frames reading 88, 88, other set it, keep it,
    // then clear it and add 1, so a long action counts once, when it ends.
    if (HeroAction() == Channel2400_C_Action_Event2) {
        SetState(1, true);
    } else if (State(1)) {
        SetState(1, false);
        aivars::Int(Channel2400_mi_Event2Count) += 1;
    }
    // The second end brings the two lines. Bit 21 stays set, so arming the watch again through
    // First2 does not repeat them.
    if (aivars::Int(Channel2400_mi_Event2Count) >= 2 && !State(21)) {
        Says(C(), 240102, 0, 0.1f);
        Says(P(), 240102, 1, 0.1f);
        SetArmed(2, false);
        SetState(21, true);
    }
}

void First3(OBJ_tdst_GameObject*) {
    // Bit 27 means Watch24 has already sent her to object 2417; a walk to target 0 would override
    // that order.
    if (!C() || State(27)) return;
    Says(C(), 240102, 2, 2.0f);
    Clear();
    GoTo(Target(0));
    StampA();
    SetStep(3, true);
}
// Repeats the walk without the line and without a new stamp, so the 30-second wait of Step3 runs
// on.
void Again3(OBJ_tdst_GameObject*) {
    if (State(27)) return;
    Clear();
    GoTo(Target(0));
}
void Play3(OBJ_tdst_GameObject*) { Arrive(3, 14); }
// Reminds once, 30 seconds after the stamp, if event 0 has still not played. Clearing the step bit
// ends the check.
void Step3(OBJ_tdst_GameObject*) {
    if (AfterA(30.0f) && !Played(0)) {
        Says(P(), 240102, 3, 0.1f);
        SetStep(3, false);
    }
}

void Each4(OBJ_tdst_GameObject*) {
    if (!C()) return;
    if (Played(0) || State(31)) {
        if (State(24) || State(30)) return;
        Says(P(), 240201, AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) < 0.5f ? 3 : 4, 1.0f);
        SetState(30, true);
        return;
    }
    Says(C(), 240201, 0, 1.0f);
    Says(P(), 240201, 1, 0.1f);
    SetState(31, true);
}
void Play4(OBJ_tdst_GameObject*) { Arrive(4, 15); }

void Each5(OBJ_tdst_GameObject*) {
    if (!C() || Ever(27) || !Played(19) || State(29)) return;
    Says(C(), 240202, 2, 0.5f);
    Says(P(), 240202, 3, 0.5f);
    SetState(29, true);
}
void Play5(OBJ_tdst_GameObject*) { Leave(5, 13); }

// Acts between the enabling of event 27 and that of event 20. Bit 8 records that she was told to
// follow, which lifts the hold in Disable1 and lets Disable21 send her to target 9.
void Each6(OBJ_tdst_GameObject*) {
    if (!C() || !Ever(27) || Ever(20)) return;
    Clear();
    Follow();
    SetState(8, true);
}
void Play6(OBJ_tdst_GameObject*) { Leave(6, 14); }

void Each7(OBJ_tdst_GameObject*) {
    if (!C() || !Played(9) || !Played(10) || State(23)) return;
    Says(C(), 240202, 11, 0.1f);
    SetState(23, true);
}
void Play7(OBJ_tdst_GameObject*) { Leave(7, 15); }

void First8(OBJ_tdst_GameObject*) { Says(C(), Channel2400_C_BankEvent8, 5, 0.1f); }
// Just the first play starts the wait; a repeat must not push back the 60 seconds that Step8
// measures.
void Play8(OBJ_tdst_GameObject*) {
    if (!C() || Played(8)) return;
    StampA();
    SetStep(8, true);
}
void Step8(OBJ_tdst_GameObject*) {
    if (!C()) return;
    if (AfterA(60.0f) && !Played(9) && !Played(10)) {
        Says(C(), 240202, 9, 0.1f);
        SetStep(8, false);
    }
}

void First9(OBJ_tdst_GameObject*) {
    if (C()) Says(C(), 240202, Played(19) ? 14 : 15, 0.1f);
}
// The play of events 9 and 10: the first sends her to T[3].
void Play9Or10(OBJ_tdst_GameObject*) {
    if (!C()) return;
    // Events 9 and 10 may play in either order. The one that comes second finds bit 19 set and
    // gives a closing line without moving her.
    if (State(19)) {
        Says(C(), 240202, 23, 0.6f);
        return;
    }
    Says(C(), 240202, 10, 5.0f);
    Clear();
    GoTo(Target(3));
    SetState(19, true);
}

void First10(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Says(P(), 240202, 16, 2.0f);
    Says(C(), 240202, 17, 0.1f);
}

void First11(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Says(C(), 240301, 0, 1.0f);
    Says(P(), 240301, 1, 0.1f);
}
// Covers the case where event 11 has played but 12 has not: she is sent to the target Play12 uses,
// and 12 is marked as played so that later tests treat it as done.
void Each11(OBJ_tdst_GameObject*) {
    if (!Played(11) || Played(12)) return;
    Clear();
    GoToAndFace(Target(11));
    SetPlayed(12, true);
}
void Play11(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Says(C(), 240302, 1, 1.0f);
    OBJ_tdst_GameObject* o = ChannelActs_pst_Registered(2412);
    if (!o) return;
    Clear();
    Interact(o);
}

void First12(OBJ_tdst_GameObject*) {
    if (C()) Says(C(), 240302, 0, 3.5f);
}
void Play12(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    GoTo(Target(11));
}

void First13(OBJ_tdst_GameObject*) {
    if (!C()) return;
    if (!Played(12)) {
        Clear();
        GoToAndFace(Target(11));
        SetPlayed(12, true);
    }
    Clear();
    GoTo(Target(6));
    Says(C(), 240302, 2, 1.5f);
    Says(P(), 240302, 4, 0.1f);
    // Arms Frame13, which speaks once if 20 seconds pass after the stamp below; First14 disarms it
    // when the next event comes sooner.
    SetArmed(13, true);
    StampA();
}
void Frame13(OBJ_tdst_GameObject*) {
    if (!AfterA(20.0f)) return;
    Says(C(), 240302, 3, 0.1f);
    SetArmed(13, false);
}

void First14(OBJ_tdst_GameObject*) { SetArmed(13, false); }
void Play14(OBJ_tdst_GameObject*) {
    if (!C()) return;
    OBJ_tdst_GameObject* o = ChannelActs_pst_Registered(2425);
    // Without object 2425 there is neither an order nor a line. Restore looks the object up itself
    // before calling, since this return gives no sign of failure.
    if (!o) return;
    Clear();
    GoTo(o);
    Says(C(), 240303, 6, 1.0f);
}

void First15(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    GoTo(Target(8));
    SetArmed(15, true);
}
// Polls until events 13 and 26 have both played and object 2414 is registered. The bits change
// after the lookup succeeds, so a missing object means another try on the next run. Bit 28 then
// tells UpdateBusy that event 14 is the next order due.
void Watch15(OBJ_tdst_GameObject*) {
    if (!Played(26) || !Played(13) || State(28) || !C()) return;
    OBJ_tdst_GameObject* o = ChannelActs_pst_Registered(2414);
    if (!o) return;
    Clear();
    Interact(o);
    Says(C(), 240303, 0, 1.0f);
    SetArmed(15, false);
    SetState(28, true);
}
void Play15(OBJ_tdst_GameObject*) { Says(P(), 240202, 24, 5.0f); }

void First16(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Says(C(), 240303, 3, 1.5f);
    if (OBJ_tdst_GameObject* global = EventChannel_pst_Global()) Global_fn_DisablePadInputFor(global, 5.0f);
    Clear();
    GoTo(Target(12));
    ChannelActs_Reactions(C(), 1);
}
void Play16(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    Follow();
}

// Works until event 15 has been enabled. A hero heading along -x, or with a heading of zero, is
// followed; otherwise she goes to target 14.
void Disable17(OBJ_tdst_GameObject*) {
    if (!C() || Ever(15)) return;
    Clear();
    if (Heading(-1.0f, 0.0f, 0.0f) >= 0.0f) {
        Follow();
    } else {
        GoTo(Target(14));
    }
}
// Also called by Each23 and Restore, which set the played bit themselves because no play message
// passes through the channel then.
void Play17(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    GoToAndFace(Target(2));
    ChannelActs_Combat(C(), 1);
}

void First18(OBJ_tdst_GameObject*) {
    if (C()) Says(C(), 240202, 0, 3.5f);
}

void First19(OBJ_tdst_GameObject*) {
    Says(C(), 240302, 5, 0.1f);
    ChannelActs_Reactions(C(), 0);
}
// The same axis as Disable17 with the choices swapped: a heading along -x sends her to target 6,
// and zero or the other way makes her follow.
void Disable19(OBJ_tdst_GameObject*) {
    if (!C() || Ever(15)) return;
    Clear();
    if (Heading(-1.0f, 0.0f, 0.0f) > 0.0f) {
        GoTo(Target(6));
    } else {
        Follow();
    }
}
void Play19(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    Follow();
    Says(C(), 240202, 1, 10.0f);
}

void First20(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    GoTo(Target(7));
}

// Matters between the enabling of event 27 and that of event 20. With a negative heading along y
// she goes to target 9, but only if bit 8 shows she was told to follow before; otherwise her
// current order stands.
void Disable21(OBJ_tdst_GameObject*) {
    if (!C() || !Ever(27) || Ever(20)) return;
    if (Heading(0.0f, 1.0f, 0.0f) >= 0.0f) {
        Clear();
        Follow();
        SetState(8, true);
    } else if (State(8)) {
        Clear();
        GoTo(Target(9));
    }
}
void Play21(OBJ_tdst_GameObject*) {
    if (!C() || State(27)) return;
    // Stops the running voice on repeats as well, while the two camera lines belong to the first
    // play alone.
    AI_EvalFunc_SNDVoiceStop_C();
    if (!Played(21)) {
        Says(Cam(), 240102, 8, 1.5f);
        Says(Cam(), 240102, 9, 0.1f);
    }
    Clear();
    Follow();
}

void Each22(OBJ_tdst_GameObject*) {
    if (State(27) || !Played(18) || State(16)) return;
    Says(P(), 240102, 6, 0.1f);
    Says(C(), 240102, 7, 0.6f);
    SetState(16, true);
}
void Play22(OBJ_tdst_GameObject*) { SetState(24, false); }

void First23(OBJ_tdst_GameObject*) { Says(Cam(), 240101, 0, 2.5f); }
// Once Watch24 has sent her off (bit 27), does the work of play 17 if it has not happened yet, so
// her next order does not depend on that message.
void Each23(OBJ_tdst_GameObject* channel) {
    if (!State(27) || Played(17)) return;
    Play17(channel);
    SetPlayed(17, true);
}
void Play23(OBJ_tdst_GameObject*) {
    if (C()) Says(C(), 240202, 19, 0.1f);
}

void First24(OBJ_tdst_GameObject*) {
    SetArmed(24, true);
    aivars::Int(Channel2400_mi_Event24Spoken) = 0;
}
// Sends her to the interaction object 2417 once the hero has played event
// 0. The lines and the gate are given once; the lookup is retried until the
// object is there.
void Watch24(OBJ_tdst_GameObject*) {
    // Comes before the tests, so her reactions are switched off again on each run while the watch
    // is armed, even when it is still waiting for event 0.
    ChannelActs_Reactions(C(), 0);
    if (!Played(0) || State(27)) return;
    // This flag is kept apart from the armed bit because the lookup below may fail for many
    // frames, during which the lines and the gate must not be repeated.
    if (aivars::Int(Channel2400_mi_Event24Spoken) == 0) {
        Says(C(), 240102, 4, 1.0f);
        Says(C(), 240102, 5, 3.0f);
        ChannelActs_SetGroupFlag(Channel2400_C_NextGateFlag, 0);
        aivars::Int(Channel2400_mi_Event24Spoken) = 1;
    }
    OBJ_tdst_GameObject* o = ChannelActs_pst_Registered(2417);
    if (!o) return;
    Clear();
    Interact(o);
    SetArmed(24, false);
    // From here on First3, Again3 and Play21 leave her alone, and UpdateBusy treats play 17 as
    // due.
    SetState(27, true);
    aivars::Int(Channel2400_mi_Event24Spoken) = 0;
}
void Play24(OBJ_tdst_GameObject*) {
    if (C()) Says(C(), 240202, 18, 1.0f);
}

void First25(OBJ_tdst_GameObject*) {
    if (EventChannel_iGameState(EventChannel_GameState_mi_HintCount) == 0) Says(P(), 450101, 0, 0.1f);
}
void Play25(OBJ_tdst_GameObject*) {
    if (Played(25)) return;
    Says(C(), 240303, 1, 3.0f);
    Says(P(), 240303, 2, 1.0f);
}

void First26(OBJ_tdst_GameObject*) { SetArmed(26, true); }
// Counts the ends of the hero's action 593 seen running in an earlier frame.
void Watch26(OBJ_tdst_GameObject*) {
    if (Ever(27)) {
        SetArmed(26, false);
        return;
    }
    if (HeroAction() == Channel2400_C_Action_Event26) {
        SetState(25, true);
    } else if (State(25)) {
        SetState(25, false);
        aivars::Int(Channel2400_mi_Event26Count) += 1;
    }
    if (aivars::Int(Channel2400_mi_Event26Count) >= 2 && !State(26)) {
        Says(P(), 240202, 22, 0.1f);
        SetState(26, true);
        SetArmed(26, false);
    }
}

void First27(OBJ_tdst_GameObject*) {
    if (!C()) return;
    OBJ_tdst_GameObject* o = ChannelActs_pst_Registered(2402);
    if (!o) return;
    Clear();
    GoToAndFace(o);
}
void Play27(OBJ_tdst_GameObject*) {
    const int32_t count = EventChannel_iGameState(EventChannel_GameState_mi_HintCount);
    if (count == 0 || count == 1) Says(P(), 450101, count + 1, 0.1f);
}

void Disable28(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    if (Heading(1.0f, 0.0f, 0.0f) > 0.0f) {
        GoTo(Target(12));
    } else {
        Follow();
    }
}

// Calls her back to the hero once event 8 has played. Bit 6 makes this happen once and also frees
// Disable1 after play 5.
void Each29(OBJ_tdst_GameObject*) {
    if (!Played(8) || State(6)) return;
    Clear();
    Follow();
    Says(C(), 240202, 8, 1.0f);
    SetState(6, true);
}

// After the number, the columns are the First, Again, Each, Disable and Play handlers. Columns
// left off the end of a row are null, so a handler placed one column too early would answer the
// wrong message without a build error.
const EventChannel_tdst_Event kEvents[] = {
    {0, First0},
    {1, nullptr, nullptr, Each1, Disable1, Play1},
    {2, First2, nullptr, nullptr, nullptr, Play2},
    {3, First3, Again3, nullptr, nullptr, Play3},
    {4, nullptr, nullptr, Each4, nullptr, Play4},
    {5, nullptr, nullptr, Each5, nullptr, Play5},
    {6, nullptr, nullptr, Each6, nullptr, Play6},
    {7, nullptr, nullptr, Each7, nullptr, Play7},
    {8, First8, nullptr, nullptr, nullptr, Play8},
    {9, First9, nullptr, nullptr, nullptr, Play9Or10},
    {10, First10, nullptr, nullptr, nullptr, Play9Or10},
    {11, First11, nullptr, Each11, nullptr, Play11},
    {12, First12, nullptr, nullptr, nullptr, Play12},
    {13, First13},
    {14, First14, nullptr, nullptr, nullptr, Play14},
    {15, First15, nullptr, nullptr, nullptr, Play15},
    {16, First16, nullptr, nullptr, nullptr, Play16},
    {17, nullptr, nullptr, nullptr, Disable17, Play17},
    {18, First18},
    {19, First19, nullptr, nullptr, Disable19, Play19},
    {20, First20},
    {21, nullptr, nullptr, nullptr, Disable21, Play21},
    {22, nullptr, nullptr, Each22, nullptr, Play22},
    {23, First23, nullptr, Each23, nullptr, Play23},
    {24, First24, nullptr, nullptr, nullptr, Play24},
    {25, First25, nullptr, nullptr, nullptr, Play25},
    {26, First26},
    {27, First27, nullptr, nullptr, nullptr, Play27},
    {28, nullptr, nullptr, nullptr, Disable28},
    {29, nullptr, nullptr, Each29},
};

// Pairs a mask bit with the check that runs for it. The checks clear their own bit when finished,
// and some bits are also cleared by other handlers, as First14 does for 13.
const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 2, Watch2},          {kArmed, 13, nullptr, Frame13}, {kArmed, 15, Watch15},
    {kArmed, 24, Watch24},        {kArmed, 26, Watch26},          {kSteps, 3, nullptr, Step3},
    {kSteps, 8, nullptr, Step8},
};

// The pending bits 0 and 22 travel inside the state mask in slot 4. The enabled mask, the action
// counters and mi_Event24Spoken have no slot here.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel2400_mi_EventEverEnabled), EventChannel_IntSlot(1, Channel2400_mi_EventArmed),
    EventChannel_IntSlot(2, Channel2400_mi_EventSteps),       EventChannel_IntSlot(3, Channel2400_mi_EventPlayed),
    EventChannel_IntSlot(4, Channel2400_mi_EventState),       EventChannel_TimeSlot(5, Channel2400_mf_EventTimeA),
    EventChannel_TimeSlot(6, Channel2400_mf_EventTimeB),
};

// Recomputes both bits from scratch, so an order completed since the last call is dropped. With
// bit 27 set and event 17 not played, bit 22 becomes 1; once 17 has played it becomes 0. Bit 0
// does the same for bit 28 and event 14.
void UpdateBusy(OBJ_tdst_GameObject*) {
    SetState(22, State(27) && !Played(17));
    SetState(0, State(28) && !Played(14));
}

void Restore(OBJ_tdst_GameObject* channel) {
    if (State(22)) {
        Play17(channel);
        SetPlayed(17, true);
        SetState(22, false);
    }
    if (State(0)) {
        OBJ_tdst_GameObject* o = ChannelActs_pst_Registered(2425);
        // Leaves bit 0 set, so the order stays pending for a later call. Going on would mark event
        // 14 as played although Play14 had done nothing.
        if (!o) return;
        Clear();
        GoToAndFace(o);
        Play14(channel);
        SetPlayed(14, true);
        SetState(0, false);
    }
}

constexpr int32_t kTargets[] = {56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 128, 132};
// A target added to the table without raising the count, or the reverse, stops the build.
static_assert(sizeof kTargets / sizeof kTargets[0] == Channel2400_C_TargetCount);

constexpr EventChannel_tdst_StartSteps kSteps2400{-1, true, true};

// Must be tested before the state is read, because the offsets are valid only in a block of this
// channel's size.
bool Mine() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Channel2400_C_BufferSize); }

}  // namespace

const AI_tdst_ModelLayout Channel2400_gst_Layout = {"EventChannel2400", Channel2400_C_Model, Channel2400_C_BufferSize,
                                                     kVars};

// Enabling covers 31 events and playing 30, while kEvents has rows 0 to 29, so event 30 has no
// handler here. The counts have to stay within the 32 bits of a mask. Restore and UpdateBusy
// belong together: one consumes the bits the other sets.
const EventChannel_tdst_Layout Channel2400_gst_Channel = {
    .i_Base = 2400,
    .i_EnableCount = 31,
    .i_PlayCount = 30,
    .i_GateFlag = Channel2400_C_GateFlag,
    .ul_BufferSize = Channel2400_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = kEnabled,
    .st_EverEnabled = kEver,
    .i_Owner = Channel2400_mk_owner,
    .i_Tarvo = Channel2400_mo_Tarvo,
    .i_Nalith = Channel2400_mo_Nalith,
    .b_MainKeepsNalith = true,
    .i_RestorePending = Channel2400_mi_RestorePending,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
    .st_Targets = kTargets,
    .pfn_Restore = Restore,
    .pfn_SaveFixUp = UpdateBusy,
};

int32_t Channel2400_trk_Main() { return EventChannel_MainTrack(Channel2400_gst_Channel); }

int32_t Channel2400_trk_Trigger() { return EventChannel_TriggerTrack(Channel2400_gst_Channel); }

int32_t Channel2400_trk_Start() { return EventChannel_StartTrack(Channel2400_gst_Channel, kSteps2400, true); }

int32_t Channel2400_trk_End() { return EventChannel_EndTrack(Channel2400_gst_Channel, kSteps2400); }

int32_t Channel2400_trk_Save() { return EventChannel_SaveTrack(Channel2400_gst_Channel); }

// The context makes the channel the current instance, which Mine and State both rely on, so it has
// to be built first. The answer follows bit 22 alone; a pending order of event 14 (bit 0) does not
// count as busy.
void Channel2400_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy) {
    AI_ProcedureContext context(channel);
    *busy = Mine() && State(22) ? 1 : 0;
}

// Gives 0 to 3, the number of places held at the moment, and 0 as well when the instance has no
// block of this channel.
void Channel2400_fn_iCountStateBits13to15(OBJ_tdst_GameObject* channel, int32_t* out) {
    AI_ProcedureContext context(channel);
    *out = Mine() ? PlaceCount() : 0;
}
