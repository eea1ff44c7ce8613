/*
 * Carries what the hint zones share: the variable layout, the message and arming tracks, and the
 * Frame helpers through which an active track reaches the zone, the hero, the hint manager and the
 * game state. A switch-on message sets the zone's on flag; the arming track waits for it, clears
 * the lesson variables and makes the zone's own track current. That track starts its run with
 * Begin, posts hints through the Frame, and goes back to arming with Leave or stops with End.
 * Object references come from one cache, which Begin and the arming track refresh before reading
 * it.
 */
#include "GameScripts/GameFlow/HintZones.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/HintManagerLayout.h"
#include "GameScripts/GameFlow/HintZonesShared.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using T = AI_LayoutType;
constexpr AI_tdst_LayoutInit kNoText{-1, {0.0f, 0.0f, 0.0f}};

const AI_tdst_LayoutVar kVars[] = {
    {"mb_Seq0", HintZone_mb_Seq0, T::Int},
    {"mi_Seq1", HintZone_mi_Seq1, T::Int},
    {"mf_CountTime", HintZone_mf_CountTime, T::Float},
    {"mi_State", HintZone_mi_State, T::Int},
    {"mb_On", HintZone_mb_On, T::Int},
    {"mi_FlagA", HintZone_mi_FlagA, T::Int},
    {"mi_FlagB", HintZone_mi_FlagB, T::Int},
    {"mi_FlagC", HintZone_mi_FlagC, T::Int},
    {"mk_Track", HintZone_mk_Track, T::Function},
    {"mt_Text1", HintZone_mt_Text1, T::Text, 0, 0, kNoText},
    {"mt_Text2", HintZone_mt_Text2, T::Text, 0, 0, kNoText},
    {"mt_Text3", HintZone_mt_Text3, T::Text, 0, 0, kNoText},
    {"mt_Text4", HintZone_mt_Text4, T::Text, 0, 0, kNoText},
    {"mb_InsideOnly", HintZone_mb_InsideOnly, T::Int},
    {"mf_Timer", HintZone_mf_Timer, T::Float},
    {"mf_Timer2", HintZone_mf_Timer2, T::Float},
};

constexpr uint32_t kPlayerKey = 0xCC000431u;

enum RefId : int { kRefManager, kRefPlayer, kRefGameState, kRefArm, kRefCount };
// The entries must stand in RefId order; the assertion below checks their number, not their order.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, HintManager_C_ObjectKey},
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_Function, HintZone_C_Key_trk_Arm},
};
static_assert(sizeof kRefs / sizeof kRefs[0] == kRefCount);
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

void Refresh() { AI_ProcedureRefresh(g_cache, g_stamp); }
OBJ_tdst_GameObject* Obj(RefId r) { return AI_pst_LiveObject(g_cache.aul_Values[r]); }

// Null means no object or a variable block smaller than the layout, so the offsets may be used on
// any other result.
AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(self, HintZone_C_BufferSize) ? self : nullptr;
}

bool PlayerInside(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* player) {
    return player && AI_EvalFunc_COLPosInBVTest_C(me, player) != 0;
}

int32_t g_scratch = 0;

}  // namespace

const AI_tdst_ModelLayout HintZone_gst_Layout = {"HintZone", 0, HintZone_C_BufferSize, kVars};

int32_t HintZone_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    AI_Message m{};
    // The loop drains the queue even when the zone has no usable block, and drops other message
    // types.
    while (AI_TakeNewestMessage(me, &m)) {
        if (self && m.i_Type == HintZone_C_SwitchOnMessage) aivars::Int(self, HintZone_mb_On) = 1;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t HintZone_trk_Arm() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self || aivars::Int(self, HintZone_mb_On) == 0) return AI_C_CodeCompiledEnd;
    // With mb_InsideOnly at 0 a zone that left its track restarts it wherever the hero is.
    if (aivars::Int(self, HintZone_mb_InsideOnly) != 0 && !PlayerInside(me, Obj(kRefPlayer)))
        return AI_C_CodeCompiledEnd;
    // Seq0, Seq1, CountTime and Timer2 are not cleared, so they outlive a return to arming:
    // Zone44's voice line counter goes on where it stopped.
    for (const int32_t offset : {HintZone_mi_State, HintZone_mi_FlagA, HintZone_mi_FlagB, HintZone_mi_FlagC})
        aivars::Int(self, offset) = 0;
    aivars::Float(self, HintZone_mf_Timer) = 0.0f;
    const uint32_t track = aivars::Ref(self, HintZone_mk_Track);
    if (track) AI_EvalFunc_AITrackCurChange_C(static_cast<AI_Function*>(plat::FromEngineAddress(track)));
    return AI_C_CodeCompiledEnd;
}

namespace hintzone {

// The zone's own block alone decides ok. The manager, its block and the hero may be null, and the
// Frame helpers then answer with 0, -1 or no action.
Frame Begin(bool& ok) {
    Refresh();
    Frame f;
    f.me = AI_gpst_CurrentGameObject;
    f.self = Self(f.me);
    f.manager = Obj(kRefManager);
    AI_Instance* hm = f.manager ? AI_pst_GetInstance(f.manager) : nullptr;
    f.hm = AI_b_InstanceHasBlock(hm, HintManager_C_BufferSize) ? hm : nullptr;
    f.player = Obj(kRefPlayer);
    ok = f.self != nullptr;
    return f;
}

int32_t& Frame::Int(int32_t offset) const { return aivars::Int(self, offset); }
float& Frame::Float(int32_t offset) const { return aivars::Float(self, offset); }
// Without a manager block the reference leads to one shared int, cleared at each such call, so two
// references taken this way are the same variable.
int32_t& Frame::ManagerInt(int32_t offset) const {
    if (hm) return aivars::Int(hm, offset);
    g_scratch = 0;
    return g_scratch;
}
// Without a hero this gives 0, so a life of 0 can also mean that there is no hero.
int32_t Frame::Hero(int32_t offset) const {
    AI_Instance* hero = player ? AI_pst_GetInstance(player) : nullptr;
    return AI_b_InstanceHasBlock(hero, Tarvo_C_VarBufferSize) ? aivars::Int(hero, offset) : 0;
}
bool Frame::Inside() const { return PlayerInside(me, player); }
int32_t Frame::Ask(void (*predicate)(OBJ_tdst_GameObject*, int32_t*)) const {
    int32_t out = 0;
    if (manager) predicate(manager, &out);
    return out;
}
bool Frame::Can(int32_t hint) const {
    int32_t out = 0;
    if (manager) HintManager_fn_bCanPostHint(manager, &out, hint);
    return out == 1;
}
// The text argument is an offset, into the manager's block when managers_text is set and otherwise
// into the zone's.
void Frame::Post(int32_t hint, int32_t text, bool managers_text) const {
    if (!manager) return;
    if (managers_text && !hm) return;
    const AI_TextRef& t = aivars::Var<AI_TextRef>(managers_text ? hm : self, text);
    HintManager_fn_PostHint(manager, hint, &t);
}
int32_t Frame::LastRequested() const { return hm ? aivars::Int(hm, HintManager_mi_Requested) : -1; }
float Frame::Since(int32_t offset) const { return AI_EvalFunc_TIMEGet_C() - aivars::Float(self, offset); }
// mi_State doubles as the started flag: a call that finds 0 stores the time and returns about 0.
// Tracks restart the timer by setting mi_State to 0, and one that calls this cannot keep other
// states there.
float Frame::Timer() const {
    if (Int(HintZone_mi_State) == 0) {
        Int(HintZone_mi_State) = 1;
        Float(HintZone_mf_Timer) = AI_EvalFunc_TIMEGet_C();
    }
    return Since(HintZone_mf_Timer);
}
// mb_On stays 1, so the arming track can start the lesson again without a new message.
void Frame::Leave() const {
    if (AI_Function* arm = CAM_pst_FunctionRef(g_cache.aul_Values[kRefArm], HintZone_C_Key_trk_Arm))
        AI_EvalFunc_AITrackCurChange_C(arm);
}
void Frame::End() const { AI_EvalFunc_AITrackCurClear_C(); }
// Callers test the pointer for null before they use the word.
int32_t* Frame::State(int32_t offset) const { return CAM_pi_GameStateWord(g_cache.aul_Values[kRefGameState], offset); }
int32_t Frame::Pad() const { return Hero(Tarvo_mi_PadId); }

// No counter reads as 0, the same as a used-up hint, so a track that ends at 0 then ends.
int32_t Count(int32_t n) {
    const int32_t* c = HintManager_pi_HintCount(n);
    return c ? *c : 0;
}
void SetCount(int32_t n, int32_t value) {
    if (int32_t* c = HintManager_pi_HintCount(n)) *c = value;
}
// There is no floor: lowering 0 gives -1, which Zone42 treats differently from 0.
void LowerCount(int32_t n) {
    if (int32_t* c = HintManager_pi_HintCount(n)) --*c;
}
OBJ_tdst_GameObject* Companion() { return AI_EvalFunc_AIMainActorGet_C(1); }

}  // namespace hintzone
