/*
 * Scripts how the companion and the hero talk and move through one stretch of the game, as
 * handlers for the events of a channel. The handlers know of each other through shared bit words
 * (played, ever enabled, armed, steps, state) and time stamps, so the order in which the player
 * meets the events selects lines and destinations. Delayed work is split: one handler stamps a
 * time and sets an armed or step bit, and the trigger of that bit finishes the work later and
 * clears it. The track functions pass the tables to the shared EventChannel code.
 */
#include "GameScripts/EventChannels/Channel0Gated.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/EventChannels/ChannelActs.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/HintManager.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mf_Event13PlayTime", Channel0Gated_mf_Event13PlayTime, T::Float},
    {"mf_Event15PlayTime", Channel0Gated_mf_Event15PlayTime, T::Float},
    {"mi_EventPlayed", Channel0Gated_mi_EventPlayed, T::Int},
    {"mf_Event9EnableTime", Channel0Gated_mf_Event9EnableTime, T::Float},
    {"mi_EventEnabled", Channel0Gated_mi_EventEnabled, T::Int},
    {"mf_Event13EnableTime", Channel0Gated_mf_Event13EnableTime, T::Float},
    {"mf_Event24EnableTime", Channel0Gated_mf_Event24EnableTime, T::Float},
    {"mi_EventSteps", Channel0Gated_mi_EventSteps, T::Int},
    {"mi_EventArmed", Channel0Gated_mi_EventArmed, T::Int},
    {"mf_EventTimeB", Channel0Gated_mf_EventTimeB, T::Float},
    {"mf_EventTimeA", Channel0Gated_mf_EventTimeA, T::Float},
    {"mf_Event29EnableTime", Channel0Gated_mf_Event29EnableTime, T::Float},
    {"mi_EventState", Channel0Gated_mi_EventState, T::Int},
    {"mi_EventEverEnabled", Channel0Gated_mi_EventEverEnabled, T::Int},
    {"mo_MessageTarget", Channel0Gated_mo_MessageTarget, T::Object},
    {"mk_owner", Channel0Gated_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Target72", Channel0Gated_mo_Target72, T::Object},
    {"mo_Target76", Channel0Gated_mo_Target76, T::Object},
    {"mo_Target80", Channel0Gated_mo_Target80, T::Object},
    {"mo_Target84", Channel0Gated_mo_Target84, T::Object},
    {"mo_Target88", Channel0Gated_mo_Target88, T::Object},
    {"mo_Target96", Channel0Gated_mo_Target96, T::Object},
    {"mo_Target104", Channel0Gated_mo_Target104, T::Object},
    {"mo_Target108", Channel0Gated_mo_Target108, T::Object},
    {"mo_Target120", Channel0Gated_mo_Target120, T::Object},
    {"mo_Target132", Channel0Gated_mo_Target132, T::Object},
    {"mo_Target136", Channel0Gated_mo_Target136, T::Object},
    {"mo_Tarvo", Channel0Gated_mo_Tarvo, T::Object},
    {"mo_Nalith", Channel0Gated_mo_Nalith, T::Object},
};

// Events 32-34 share the bits of events 0-2: the word of the high events is
// the low word itself, so event n lands on bit n mod 32.
constexpr EventChannel_tdst_Mask Wrapped(int32_t offset) { return {offset, offset}; }
// Several play handlers test their own bit here to recognise a first play, so they depend on it
// being still clear when they run.
constexpr EventChannel_tdst_Mask kPlayed = Wrapped(Channel0Gated_mi_EventPlayed);
constexpr EventChannel_tdst_Mask kEnabled = Wrapped(Channel0Gated_mi_EventEnabled);
constexpr EventChannel_tdst_Mask kEver = Wrapped(Channel0Gated_mi_EventEverEnabled);
// A set bit means that a play handler has left a delayed second half for the Step function of the
// same event.
constexpr EventChannel_tdst_Mask kSteps{Channel0Gated_mi_EventSteps};
// A set bit keeps the Frame function of that event waiting, in general to speak a reminder;
// handlers that make the reminder pointless clear it.
constexpr EventChannel_tdst_Mask kArmed{Channel0Gated_mi_EventArmed};
// These bits have numbers of their own and are not event numbers: bit 20 is shared by events 27
// and 28, and bit 6 by events 9 and 10. Look through all uses before taking a new one.
constexpr EventChannel_tdst_Mask kState{Channel0Gated_mi_EventState};

bool Played(int32_t n) { return EventChannel_bTestBit(kPlayed, n); }
bool Ever(int32_t n) { return EventChannel_bTestBit(kEver, n); }
bool State(int32_t n) { return EventChannel_bTestBit(kState, n); }
void SetArmed(int32_t n, bool on) { EventChannel_SetBit(kArmed, n, on); }
void SetStep(int32_t n, bool on) { EventChannel_SetBit(kSteps, n, on); }
void SetState(int32_t n, bool on) { EventChannel_SetBit(kState, n, on); }

float Now() { return AI_EvalFunc_TIMEGet_C(); }
void Stamp(int32_t offset) { aivars::Float(offset) = Now(); }
// True once the given number of seconds has passed since the stamp in that variable.
bool After(int32_t offset, float seconds) { return AI_EvalFunc_TIMEElapsed_C(aivars::Float(offset), seconds) != 0; }

// The reference is looked up on each call and may give null, so handlers test it before they
// direct her.
OBJ_tdst_GameObject* C() { return EventChannel_pst_Ref(Channel0Gated_mo_Nalith); }
OBJ_tdst_GameObject* P() { return EventChannel_pst_Ref(Channel0Gated_mo_Tarvo); }
OBJ_tdst_GameObject* Cam() { return EventChannel_pst_Camera(); }
OBJ_tdst_GameObject* Target(int32_t offset) { return EventChannel_pst_Ref(offset); }

void Says(OBJ_tdst_GameObject* who, int32_t bank, int32_t line, float delay) {
    EventChannel_Voice(who, bank, line, 0, delay);
}
bool QueueEmpty() { return AI_EvalFunc_SNDVoiceQueueIsEmpty_C() == 1; }
// In these handlers each new order to go, interact or follow comes after this call, so that it
// replaces the earlier orders.
void Clear() { ChannelActs_Clear(C()); }
void GoTo(OBJ_tdst_GameObject* o) { ChannelActs_GoTo(C(), o); }
void GoToAndFace(OBJ_tdst_GameObject* o) { ChannelActs_GoToAndFace(C(), o); }
void Interact(OBJ_tdst_GameObject* o) { ChannelActs_Interact(C(), o); }
void Follow() { ChannelActs_Follow(C()); }
void Combat(int32_t on) { ChannelActs_Combat(C(), on); }
void Reactions(int32_t on) { ChannelActs_Reactions(C(), on); }
OBJ_tdst_GameObject* Registered(int32_t id) { return ChannelActs_pst_Registered(id); }
// Strictly greater than zero: a hero heading exactly across the X axis does not count as going
// that way.
bool HeadingPlusX() { return ChannelActs_fHeading(P(), 1.0f, 0.0f, 0.0f) > 0.0f; }
int32_t HintCount() { return EventChannel_iGameState(EventChannel_GameState_mi_HintCount); }

enum : int { kSequenceMachine, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {{AI_REF_GameObject, Channel0Gated_C_Key_SequenceMachine}};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Whether the hero is in action 382 or 383, as the sequence object tells;
// no without that object.
bool HeroInAction382Or383() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    // The stored reference may name an object that is no longer live, so it is checked on every
    // call.
    OBJ_tdst_GameObject* machine = AI_pst_LiveObject(g_refs.aul_Values[kSequenceMachine]);
    if (!machine) return false;
    int32_t in = 0;
    SequenceMachine_fn_bIsPlayerInAction382Or383(machine, &in);
    return in == 1;
}

// The hero's life; a hero without his block counts as unhurt.
int32_t HeroLife() {
    OBJ_tdst_GameObject* p = P();
    AI_Instance* hero = p ? AI_MainActorInstanceResolve(plat::ToEngineAddress(p)) : nullptr;
    // With 100 as the answer, the test in Step13 (below 75) picks the line for a healthy hero.
    if (!AI_b_InstanceHasBlock(hero, static_cast<uint32_t>(Tarvo_mi_Life) + 4u)) return 100;
    return aivars::Int(hero, Tarvo_mi_Life);
}

// ------------------------------------------------------------------ events
void First0(OBJ_tdst_GameObject*) {
    // Without the companion the event does nothing; many handlers below begin with the same test.
    if (!C()) return;
    Clear();
    GoTo(Target(Channel0Gated_mo_Target72));
    Combat(0);
}

void First1(OBJ_tdst_GameObject*) { Says(P(), 210101, 5, 4.0f); }
void Play1(OBJ_tdst_GameObject*) {
    if (!C()) return;
    // On the first play, bit 5 picks the line: 6 if Frame9 has already spoken its reminder,
    // otherwise 5. Setting the bit here also silences that reminder.
    if (!Played(1)) {
        if (State(5)) {
            Says(C(), 210301, 6, 0.1f);
        } else {
            Says(C(), 210301, 5, 0.1f);
            SetState(5, true);
        }
    }
    // This exchange has its own bit, so it is spoken once however often the event is played.
    if (!State(21)) {
        Says(C(), 210301, 11, 2.0f);
        Says(P(), 210301, 10, 0.1f);
        SetState(21, true);
    }
    Clear();
    GoTo(Target(Channel0Gated_mo_Target132));
    Reactions(0);
    // The reminders of events 9 and 10 lead up to this event and are no longer needed.
    SetArmed(9, false);
    SetArmed(10, false);
}

void First2(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Combat(1);
    Says(C(), 210101, 3, 0.1f);
    Says(P(), 210101, 4, 0.1f);
}
void Disable2(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    // Once event 13 has been played she goes ahead to target 76 if the hero heads along +X, and
    // follows him otherwise. Before that, event 15 decides: target 76 if it has been played,
    // target 72 if not.
    if (Played(13)) {
        if (HeadingPlusX()) {
            GoTo(Target(Channel0Gated_mo_Target76));
        } else {
            Follow();
        }
    } else {
        GoTo(Target(Played(15) ? Channel0Gated_mo_Target76 : Channel0Gated_mo_Target72));
    }
}
void Play2(OBJ_tdst_GameObject*) {
    if (!C()) return;
    OBJ_tdst_GameObject* o = Registered(18);
    // The object is looked up before her orders are cleared, so if it is missing she keeps what
    // she was doing.
    if (!o) return;
    Clear();
    Interact(o);
    Says(P(), 210301, 9, 0.3f);
}

void Each3(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    // Only the visit before event 13 switches combat off; afterwards just her destination differs.
    if (Played(13)) {
        GoTo(Target(Channel0Gated_mo_Target84));
    } else {
        Combat(0);
        GoTo(Target(Channel0Gated_mo_Target136));
    }
}
void Play3(OBJ_tdst_GameObject*) {
    Says(Cam(), 210401, 5, 5.0f);
    SetStep(3, true);
    // This stamp is shared by the steps of events 3, 5, 7 and 9 and by Frame21, so setting it
    // restarts the wait of any of them still pending.
    Stamp(Channel0Gated_mf_EventTimeB);
}
void Step3(OBJ_tdst_GameObject*) {
    if (!C() || !After(Channel0Gated_mf_EventTimeB, 2.0f)) return;
    OBJ_tdst_GameObject* o = Registered(4);
    // The step bit is still set at this point, so a missing object is looked for again on the next
    // run.
    if (!o) return;
    Clear();
    Interact(o);
    SetStep(3, false);
}

void First4(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* c = C();
    if (!c) return;
    // After event 13 she speaks and walks to target 88; before it only her status timer is set.
    // The hero's line follows in both cases.
    if (Played(13)) {
        Says(c, 210102, 14, 1.0f);
        Clear();
        GoTo(Target(Channel0Gated_mo_Target88));
    } else {
        int32_t status = 0;
        Nalith_fn_SetStatusTimer(c, &status, 1);
    }
    Says(P(), 210102, 15, 0.1f);
}
void Play4(OBJ_tdst_GameObject*) {
    if (!C()) return;
    OBJ_tdst_GameObject* o = Registered(4);
    if (!o) return;
    Clear();
    GoTo(o);
}

void First5(OBJ_tdst_GameObject* channel) {
    // The camera message depends on event 13 as well, not just the spoken line.
    if (!C() || !Played(13)) return;
    Says(C(), 210201, 2, 0.1f);
    ChannelActs_SendToObject(channel, Cam(), Channel0Gated_C_MsgType_Camera);
}
void Play5(OBJ_tdst_GameObject*) {
    SetStep(5, true);
    // Playing this event is what the reminder of event 13 asks for, so that reminder is dropped.
    SetArmed(13, false);
    Stamp(Channel0Gated_mf_EventTimeB);
    Says(Cam(), 210401, 9, 5.0f);
}
void Step5(OBJ_tdst_GameObject*) {
    // The wait is 3.5 seconds from Play5; the bit is cleared only after the order to interact has
    // been given.
    if (!C() || !After(Channel0Gated_mf_EventTimeB, 3.5f)) return;
    OBJ_tdst_GameObject* o = Registered(6);
    if (!o) return;
    Clear();
    Interact(o);
    SetStep(5, false);
}

void First6(OBJ_tdst_GameObject*) {
    if (Played(13)) Says(P(), 210201, 1, 1.5f);
}
void Play6(OBJ_tdst_GameObject*) {
    if (!C()) return;
    // Spoken before the lookup, so the line comes even if there is no object for her to go to.
    Says(Cam(), 210401, 10, 2.0f);
    OBJ_tdst_GameObject* o = Registered(6);
    if (!o) return;
    Clear();
    GoTo(o);
}

void First7(OBJ_tdst_GameObject*) {
    if (HintCount() == 0) Says(P(), 450101, 0, 0.1f);
}
void Play7(OBJ_tdst_GameObject*) {
    SetStep(7, true);
    Stamp(Channel0Gated_mf_EventTimeB);
}
void Step7(OBJ_tdst_GameObject*) {
    if (!C() || !After(Channel0Gated_mf_EventTimeB, 4.0f)) return;
    OBJ_tdst_GameObject* o = Registered(8);
    // Here the lookup comes before the line, so a retry cannot speak it twice.
    if (!o) return;
    Says(Cam(), 210401, 26, 4.5f);
    Clear();
    Interact(o);
    SetStep(7, false);
}

void First8(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    GoToAndFace(Target(Channel0Gated_mo_Target80));
    Says(C(), 210301, 0, 0.1f);
}
void Each8(OBJ_tdst_GameObject* channel) {
    // Needs event 1 to have been played, and happens once. Bit 9 also keeps Disable10 from sending
    // her elsewhere afterwards.
    if (!Played(1) || State(9)) return;
    SetState(9, true);
    SetState(10, true);
    // With this step reached, the reminders of events 9 and 10 have nothing left to ask for.
    SetArmed(9, false);
    SetArmed(10, false);
    Says(C(), 210301, 8, 0.1f);
    OBJ_tdst_GameObject* o = Registered(2);
    if (!o) return;
    Clear();
    Interact(o);
    SetArmed(12, false);
    ChannelActs_SendFromChannel(channel, aivars::Ref(Channel0Gated_mo_MessageTarget), Channel0Gated_C_MsgType_Activate);
}
void Play8(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Says(Cam(), 210401, 27, 2.0f);
    OBJ_tdst_GameObject* o = Registered(8);
    if (!o) return;
    Clear();
    GoTo(o);
}

void First9(OBJ_tdst_GameObject*) { SetArmed(9, true); }
void Each9(OBJ_tdst_GameObject*) {
    if (!C()) return;
    if (Ever(10) && !Played(1)) {
        if (!State(8)) {
            Says(C(), 210301, 3, 0.1f);
            SetState(8, true);
        }
        Stamp(Channel0Gated_mf_Event9EnableTime);
        // Tells Frame9 that its time stamp has really been set.
        SetState(15, true);
    }
    // Enabling event 9 stops the count of event 10, as Each10 stops the one of event 9: only the
    // event enabled last can remind. If 10 is enabled at second 100 and 9 at second 110, Frame10
    // stays silent and Frame9 may speak from second 130.
    SetState(6, false);
}
void Play9(OBJ_tdst_GameObject*) {
    SetStep(9, true);
    Stamp(Channel0Gated_mf_EventTimeB);
}
void Frame9(OBJ_tdst_GameObject*) {
    if (!C()) return;
    // Bit 6 means event 10 was enabled last, bit 15 that the stamp is valid, and bit 5 that this
    // reminder or the line of Play1 has been used.
    if (State(6) || !State(15) || !After(Channel0Gated_mf_Event9EnableTime, 20.0f) || State(5)) return;
    Says(C(), 210301, 4, 0.1f);
    SetArmed(9, false);
    SetState(5, true);
}
void Step9(OBJ_tdst_GameObject*) {
    if (!C() || !After(Channel0Gated_mf_EventTimeB, 2.0f)) return;
    OBJ_tdst_GameObject* o = Registered(10);
    if (!o) return;
    Says(Cam(), 210401, 5, 3.0f);
    Clear();
    Interact(o);
    SetStep(9, false);
}

void First10(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Says(C(), 210301, 1, 0.1f);
    SetArmed(10, true);
}
void Each10(OBJ_tdst_GameObject*) {
    // Hands the reminder over to event 10: Frame9 is blocked while this bit is set, and Frame10
    // counts from the stamp below.
    SetState(6, true);
    Stamp(Channel0Gated_mf_EventTimeA);
}
void Disable10(OBJ_tdst_GameObject*) {
    // Her orders change here only while event 1 has been played, event 18 has not, event 13 was
    // never enabled and she has not been sent to the object of Each8.
    if (Played(18) || !Played(1) || State(9) || Ever(13)) return;
    Clear();
    if (HeadingPlusX()) {
        GoTo(Target(Channel0Gated_mo_Target132));
    } else {
        Follow();
        // Play1 switched her reactions off; they come back only when she follows the hero, not
        // when she goes ahead.
        Reactions(1);
    }
}
void Play10(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Says(Cam(), 210401, 10, 2.0f);
    OBJ_tdst_GameObject* o = Registered(10);
    if (!o) return;
    Clear();
    GoTo(o);
}
void Frame10(OBJ_tdst_GameObject*) {
    // Bit 6 is cleared when event 9 is enabled, so the 20 seconds must pass without a return
    // there.
    if (!C() || !State(6) || !After(Channel0Gated_mf_EventTimeA, 20.0f)) return;
    Says(C(), 210301, 2, 0.1f);
    SetArmed(10, false);
}

void Each11(OBJ_tdst_GameObject*) {
    // The line belongs between the playing of events 1 and 18 and the first enabling of event 13;
    // bit 7 limits it to once.
    if (!C() || Ever(13) || !Played(1) || !Played(18) || State(7)) return;
    Says(C(), 210301, 7, 1.0f);
    SetState(7, true);
}
void Play11(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    GoTo(Target(Channel0Gated_mo_Target104));
}

void First12(OBJ_tdst_GameObject*) {
    if (!Played(18) || Ever(13) || !Played(1)) return;
    Clear();
    GoTo(Target(Channel0Gated_mo_Target96));
}
void Play12(OBJ_tdst_GameObject*) {
    // Only the first play moves her; a repeat leaves her orders and combat setting alone.
    if (!C() || Played(12)) return;
    Clear();
    GoTo(Target(Channel0Gated_mo_Target120));
    Combat(0);
    // The reminder started by Each21 asks for this event, so it ends here.
    SetArmed(21, false);
}

void First13(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Says(Cam(), 210401, 0, 2.0f);
    Says(Cam(), 210401, 1, 0.1f);
    Reactions(0);
}
void Re13(OBJ_tdst_GameObject*) {
    // Waits until event 19 has been played, then runs once through bit 11.
    if (!C() || !Played(19) || State(11)) return;
    Says(C(), 210401, 6, 0.1f);
    Says(P(), 210401, 7, 0.1f);
    // The 15 seconds of Frame13 count from here, so the stamp is set before the event is armed.
    Stamp(Channel0Gated_mf_Event13EnableTime);
    SetArmed(13, true);
    SetState(11, true);
}
void Play13(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Clear();
    Follow();
    SetStep(13, true);
    Stamp(Channel0Gated_mf_Event13PlayTime);
}
void Frame13(OBJ_tdst_GameObject*) {
    if (!C() || !After(Channel0Gated_mf_Event13EnableTime, 15.0f)) return;
    // If event 5 has been played the line is left out, but the reminder is disarmed all the same.
    if (!Played(5)) Says(Cam(), 210401, 8, 0.1f);
    SetArmed(13, false);
}
// The line is skipped, not kept, while the voice queue is busy.
void Step13(OBJ_tdst_GameObject*) {
    if (!C() || !After(Channel0Gated_mf_Event13PlayTime, 5.0f)) return;
    if (QueueEmpty()) Says(C(), 210102, HeroLife() < 75 ? 5 : 6, 0.1f);
    SetStep(13, false);
}

void First14(OBJ_tdst_GameObject*) {
    if (!C()) return;
    Says(C(), 210401, 2, 1.0f);
    Says(P(), 210401, 3, 0.1f);
    Clear();
    GoTo(Target(Channel0Gated_mo_Target96));
    Combat(0);
}

void Disable15(OBJ_tdst_GameObject*) {
    Clear();
    if (HeadingPlusX()) {
        GoTo(Target(Channel0Gated_mo_Target120));
    } else {
        Follow();
    }
}
void Play15(OBJ_tdst_GameObject*) {
    if (!C() || Played(15)) return;
    Clear();
    GoTo(Target(Channel0Gated_mo_Target76));
    // Combat is off only for a while: Step15 switches it on again 8 seconds after the stamp below.
    Combat(0);
    Says(P(), 210102, 0, 6.7f);
    Says(C(), 210102, 1, 0.1f);
    Stamp(Channel0Gated_mf_Event15PlayTime);
    SetStep(15, true);
}
void Step15(OBJ_tdst_GameObject*) {
    if (!C() || !After(Channel0Gated_mf_Event15PlayTime, 8.0f)) return;
    Combat(1);
    SetStep(15, false);
}

void Play16(OBJ_tdst_GameObject*) {
    // The whole dialogue belongs to the first play; on later plays she is not told to follow again
    // either.
    if (!C() || Played(16)) return;
    Says(P(), 210102, 9, 0.1f);
    Says(C(), 210102, 10, 0.6f);
    Says(P(), 210102, 11, 1.0f);
    Says(C(), 210102, 12, 0.6f);
    Says(P(), 210102, 13, 0.6f);
    Clear();
    Follow();
}

void First17(OBJ_tdst_GameObject*) { Combat(1); }
void Play17(OBJ_tdst_GameObject*) {
    if (!C()) return;
    // Running voices are stopped on every play, including the repeats that add no lines of their
    // own.
    AI_EvalFunc_SNDVoiceStop_C();
    if (Played(17)) return;
    Says(P(), 210401, 29, 2.0f);
    Says(C(), 210401, 17, 1.0f);
}

void First18(OBJ_tdst_GameObject*) {
    // Bit 1 is set only when the line is spoken, so an enabling without the companion does not use
    // it up.
    if (!C() || State(1)) return;
    Says(C(), 210101, 0, 0.1f);
    SetState(1, true);
}
void Play18(OBJ_tdst_GameObject*) {
    if (!C()) return;
    OBJ_tdst_GameObject* o = Registered(18);
    if (!o) return;
    Clear();
    GoTo(o);
}

void First19(OBJ_tdst_GameObject*) {
    if (C() && !Played(13)) Says(C(), 210102, 2, 0.1f);
}

void Each20(OBJ_tdst_GameObject*) {
    if (!C() || !Played(13) || State(2)) return;
    Says(C(), 210102, 8, 0.1f);
    SetState(2, true);
}

void First21(OBJ_tdst_GameObject*) {
    if (!C()) return;
    // The dialogue is skipped once event 14 has been played, but she is still sent to target 108
    // with combat on.
    if (!Played(14)) {
        Says(C(), 210401, 28, 1.5f);
        Says(P(), 210401, 13, 1.0f);
    }
    Clear();
    GoTo(Target(Channel0Gated_mo_Target108));
    Combat(1);
}
void Each21(OBJ_tdst_GameObject*) {
    // Speaks once, after event 14 and before event 12, and starts the 30 seconds that Frame21
    // waits for.
    if (!C() || Played(12) || !Played(14) || State(3)) return;
    Says(C(), 210401, 16, 0.1f);
    SetState(3, true);
    SetArmed(21, true);
    Stamp(Channel0Gated_mf_EventTimeB);
}
void Frame21(OBJ_tdst_GameObject*) {
    if (!After(Channel0Gated_mf_EventTimeB, 30.0f) || Played(12)) return;
    Says(C(), 210401, 30, 0.1f);
    SetArmed(21, false);
}

void First23(OBJ_tdst_GameObject*) {
    // Events 14, 21 and 22 must all have been played; their order does not matter.
    if (!C() || !Played(21) || !Played(22) || !Played(14) || State(22)) return;
    Says(C(), 210401, 15, 0.6f);
    SetState(22, true);
}
void Play23(OBJ_tdst_GameObject*) {
    const int32_t hints = HintCount();
    // The hint count picks the line: 1 for no hints, 2 for one hint, and silence for two or more.
    if (hints == 0) {
        Says(P(), 450101, 1, 0.1f);
    } else if (hints == 1) {
        Says(P(), 450101, 2, 0.1f);
    }
}

void Each24(OBJ_tdst_GameObject*) {
    if (!C() || !Played(13) || State(16)) return;
    Says(C(), 210102, 3, 0.1f);
    SetState(16, true);
    if (State(17)) return;
    // Prepares a second line, which Frame24 speaks 3 seconds later unless event 20 has been played
    // by then.
    SetArmed(24, true);
    SetState(17, true);
    Stamp(Channel0Gated_mf_Event24EnableTime);
}
void Frame24(OBJ_tdst_GameObject*) {
    if (!After(Channel0Gated_mf_Event24EnableTime, 3.0f) || State(18) || Played(20)) return;
    Says(C(), 210102, 7, 0.1f);
    SetState(18, true);
    SetArmed(24, false);
}

void Each25(OBJ_tdst_GameObject*) {
    if (!Played(13) || State(19)) return;
    Clear();
    Follow();
    Says(C(), 210102, 4, 0.1f);
    SetState(19, true);
}

void First26(OBJ_tdst_GameObject*) { Says(C(), 210201, 0, 1.0f); }

void First27(OBJ_tdst_GameObject*) {
    // If other voices are waiting these lines are dropped, yet the event is armed anyway, so
    // Frame27 can still react.
    if (QueueEmpty()) {
        Says(C(), 210001, 0, 0.1f);
        Says(C(), 210001, 1, 0.1f);
    }
    SetArmed(27, true);
}
void Frame27(OBJ_tdst_GameObject*) {
    if (State(20) || !HeroInAction382Or383()) return;
    if (QueueEmpty()) {
        Says(C(), 210001, 2, 0.1f);
        Says(P(), 210001, 3, 2.5f);
    }
    // The bit is set even if the queue was busy and nothing was said. It also silences Each28.
    SetState(20, true);
    SetArmed(27, false);
}

void Each28(OBJ_tdst_GameObject*) {
    if (State(20)) return;
    Says(C(), 210001, 0, 0.1f);
    Says(C(), 210001, 1, 1.0f);
    if (!HeroInAction382Or383()) return;
    Says(C(), 210001, 2, 0.1f);
    Says(P(), 210001, 3, 0.1f);
    Says(P(), 210001, 4, 3.0f);
    SetState(20, true);
}

void First29(OBJ_tdst_GameObject*) {
    Says(Cam(), 210401, 19, 0.1f);
    Stamp(Channel0Gated_mf_Event29EnableTime);
}
void Re29(OBJ_tdst_GameObject*) {
    // Needs a repeat enabling at least 25 seconds after the first one, with event 30 never
    // enabled; bit 23 keeps it to one time.
    if (Ever(30) || State(23) || !After(Channel0Gated_mf_Event29EnableTime, 25.0f)) return;
    Says(Cam(), 210401, 25, 0.1f);
    SetState(23, true);
}

void Each31(OBJ_tdst_GameObject*) {
    if (Played(13)) return;
    Clear();
    Follow();
}

// Events 22, 30 and 32 to 34 have no row because they have no handlers. The bits of 22 and 30
// still matter: First23 and Re29 read them.
const EventChannel_tdst_Event kEvents[] = {
    {0, First0},
    {1, First1, nullptr, nullptr, nullptr, Play1},
    {2, First2, nullptr, nullptr, Disable2, Play2},
    {3, nullptr, nullptr, Each3, nullptr, Play3},
    {4, First4, nullptr, nullptr, nullptr, Play4},
    {5, First5, nullptr, nullptr, nullptr, Play5},
    {6, First6, nullptr, nullptr, nullptr, Play6},
    {7, First7, nullptr, nullptr, nullptr, Play7},
    {8, First8, nullptr, Each8, nullptr, Play8},
    {9, First9, nullptr, Each9, nullptr, Play9},
    {10, First10, nullptr, Each10, Disable10, Play10},
    {11, nullptr, nullptr, Each11, nullptr, Play11},
    {12, First12, nullptr, nullptr, nullptr, Play12},
    {13, First13, Re13, nullptr, nullptr, Play13},
    {14, First14},
    {15, nullptr, nullptr, nullptr, Disable15, Play15},
    {16, nullptr, nullptr, nullptr, nullptr, Play16},
    {17, First17, nullptr, nullptr, nullptr, Play17},
    {18, First18, nullptr, nullptr, nullptr, Play18},
    {19, First19},
    {20, nullptr, nullptr, Each20},
    {21, First21, nullptr, Each21},
    {23, First23, nullptr, nullptr, nullptr, Play23},
    {24, nullptr, nullptr, Each24},
    {25, nullptr, nullptr, Each25},
    {26, First26},
    {27, First27},
    {28, nullptr, nullptr, Each28},
    {29, First29, Re29},
    {31, nullptr, nullptr, Each31},
};

// Each row ties a bit to the function that waits on it. Frame27 stands in the other function
// place, the one Channel0 uses for a wait that also needs the event enabled.
const EventChannel_tdst_Trigger kTriggers[] = {
    {kArmed, 9, nullptr, Frame9},   {kArmed, 10, nullptr, Frame10}, {kArmed, 13, nullptr, Frame13},
    {kArmed, 21, nullptr, Frame21}, {kArmed, 24, nullptr, Frame24}, {kArmed, 27, Frame27},
    {kSteps, 3, nullptr, Step3},    {kSteps, 5, nullptr, Step5},    {kSteps, 7, nullptr, Step7},
    {kSteps, 9, nullptr, Step9},    {kSteps, 13, nullptr, Step13},  {kSteps, 15, nullptr, Step15},
};

// Of the time stamps only the two shared ones have slots; those belonging to single events are not
// listed, nor is the enabled word.
constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel0Gated_mi_EventEverEnabled), EventChannel_IntSlot(1, Channel0Gated_mi_EventArmed),
    EventChannel_IntSlot(2, Channel0Gated_mi_EventSteps),       EventChannel_IntSlot(3, Channel0Gated_mi_EventPlayed),
    EventChannel_IntSlot(4, Channel0Gated_mi_EventState),       EventChannel_TimeSlot(5, Channel0Gated_mf_EventTimeA),
    EventChannel_TimeSlot(6, Channel0Gated_mf_EventTimeB),
};

// Shared by the start and end tracks, so both work with the same channel number and switches.
constexpr EventChannel_tdst_StartSteps kStart{Channel0Gated_C_ChannelNumber, true, true};


}  // namespace

const AI_tdst_ModelLayout Channel0Gated_gst_Layout = {"EventChannel0Gated", 0, Channel0Gated_C_BufferSize, kVars};

// The end makes her forget none of its places: no targets are listed.
const EventChannel_tdst_Layout Channel0Gated_gst_Channel = {
    .i_Base = 0,
    .i_EnableCount = 35,
    .i_PlayCount = 30,
    .i_GateFlag = Channel0Gated_C_GateFlag,
    .ul_BufferSize = Channel0Gated_C_BufferSize,
    .st_Played = kPlayed,
    .st_Enabled = kEnabled,
    .st_EverEnabled = kEver,
    .i_Owner = Channel0Gated_mk_owner,
    .i_Tarvo = Channel0Gated_mo_Tarvo,
    .i_Nalith = Channel0Gated_mo_Nalith,
    .b_MainKeepsNalith = true,
    .st_Slots = kSlots,
    .st_Events = kEvents,
    .st_Triggers = kTriggers,
};

int32_t Channel0Gated_trk_Main() { return EventChannel_MainTrack(Channel0Gated_gst_Channel); }

int32_t Channel0Gated_trk_Trigger() { return EventChannel_TriggerTrack(Channel0Gated_gst_Channel); }

int32_t Channel0Gated_trk_Start() { return EventChannel_StartTrack(Channel0Gated_gst_Channel, kStart, true); }

int32_t Channel0Gated_trk_End() { return EventChannel_EndTrack(Channel0Gated_gst_Channel, kStart); }

int32_t Channel0Gated_trk_Save() { return EventChannel_SaveTrack(Channel0Gated_gst_Channel); }
