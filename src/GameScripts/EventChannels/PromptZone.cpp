/*
 * Drives a question to the player as a state machine whose state is the function sitting on track
 * 2. Check polls the zone and hands over to FirstUseBox, WaitPartner or Answer; Answer goes on to
 * AfterYes or AfterNo; AfterNo and FirstUseBox go back to Check, while AfterYes clears its track.
 * RotationRelay works from the message box and can start that chain. The functions share the
 * zone's variable block, above all mi_BoxHandle, where 0 means no open box, so the function that
 * takes an answer zeroes it before handing over.
 */
#include "GameScripts/EventChannels/PromptZone.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/GameFlow/DrellVision.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using T = AI_LayoutType;

// The offsets are bytes into the instance block. The relay array takes 16 bytes, its dimension
// word and three references, so it fills 8 to 23 and the countdown follows at 24. The last
// variable starts at 56 and ends at the buffer size of 60, so a further one must raise that size
// too.
const AI_tdst_LayoutVar kVars[] = {
    {"mo_YesPlace", PromptZone_mo_YesPlace, T::Object},
    {"mo_Partner", PromptZone_mo_Partner, T::Object},
    {"mo_RelayTargets", PromptZone_mo_RelayTargets, T::Object, PromptZone_C_RelayTargets},
    {"mf_CountDown", PromptZone_mf_CountDown, T::Float},
    {"mi_HiddenPresses", PromptZone_mi_HiddenPresses, T::Int},
    {"mo_Rotator", PromptZone_mo_Rotator, T::Object},
    {"mo_NoPlace", PromptZone_mo_NoPlace, T::Object},
    {"mo_Guard", PromptZone_mo_Guard, T::Object},
    {"mi_BoxHandle", PromptZone_mi_BoxHandle, T::Int},
    {"mo_FirstUseTarget", PromptZone_mo_FirstUseTarget, T::Object},
    {"mf_FirstUseDelay", PromptZone_mf_FirstUseDelay, T::Float},
    {"mi_PartnerReady", PromptZone_mi_PartnerReady, T::Int},
};

constexpr uint32_t kPlayerKey = 0xCC000431u;
constexpr float kTwoPi = 6.283185f;
// Set on the track after a move message, ahead of the first run of AfterYes or AfterNo. A player
// who has not yet begun to move could still count as free there.
constexpr float kMoveDelay = 0.2f;
// Pad 0: the two buttons held and the one pressed for the hidden movie.
constexpr int32_t kHeldA = 15;
constexpr int32_t kHeldB = 14;
constexpr int32_t kPressed = 0;
// The count has to exceed this, so the eleventh press starts the movie.
constexpr int32_t kPressesToPlay = 10;

// Indexes kRefs and the resolved values in g_refs, so both lists must keep the same order; the
// assertion below catches a wrong count but not two swapped entries.
enum RefId : int {
    kRefPlayer,
    kRefGameState,
    kRefMenus,
    kRefCheck,
    kRefAfterYes,
    kRefAfterNo,
    kRefAnswer,
    kRefWaitPartner,
    kRefFirstUseBox,
    kRefCount
};
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, Menus_C_ObjectKey},
    {AI_REF_Function, PromptZone_C_Key_trk_Check},
    {AI_REF_Function, PromptZone_C_Key_trk_AfterYes},
    {AI_REF_Function, PromptZone_C_Key_trk_AfterNo},
    {AI_REF_Function, PromptZone_C_Key_trk_Answer},
    {AI_REF_Function, PromptZone_C_Key_trk_WaitPartner},
    {AI_REF_Function, PromptZone_C_Key_trk_FirstUseBox},
};
static_assert(sizeof kRefs / sizeof kRefs[0] == kRefCount);
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

void Refresh() { AI_ProcedureRefresh(g_refs, g_stamp); }
OBJ_tdst_GameObject* Obj(RefId r) { return AI_pst_LiveObject(g_refs.aul_Values[r]); }
// A cached value below the engine address base is no address and gives null, which SetTrack2 takes
// as a reason to leave the track alone.
AI_Function* Fn(RefId r) {
    const uint32_t a = g_refs.aul_Values[r];
    return a >= plat::kEngineAddressBase ? static_cast<AI_Function*>(plat::FromEngineAddress(a)) : nullptr;
}

// The running zone: its object and its variables (null for an object of
// another model, whose tracks then do nothing).
struct Zone {
    OBJ_tdst_GameObject* me = nullptr;
    AI_Instance* self = nullptr;

    // These accessors go straight to the instance block and need a non-null self, which is why the
    // track functions test z.self first. The references stay writable through a const Zone because
    // the data lies outside it.
    int32_t& Int(int32_t offset) const { return aivars::Int(self, offset); }
    float& Float(int32_t offset) const { return aivars::Float(self, offset); }
    uint32_t Ref(int32_t offset) const { return aivars::Ref(self, offset); }
    OBJ_tdst_GameObject* At(int32_t offset) const { return AI_pst_LiveObject(Ref(offset)); }
};

// Refreshes the reference cache before anything else, since Obj and Fn read it without checking
// its age; a track function therefore calls this first.
Zone Begin() {
    Refresh();
    Zone z;
    z.me = AI_gpst_CurrentGameObject;
    AI_Instance* self = z.me ? AI_pst_GetInstance(z.me) : nullptr;
    z.self = AI_b_InstanceHasBlock(self, PromptZone_C_BufferSize) ? self : nullptr;
    return z;
}

// Gives another object's variables only if its block has at least the given size, so that a fixed
// offset cannot read past a smaller model's data.
AI_Instance* VarsOf(OBJ_tdst_GameObject* o, uint32_t bytes) {
    AI_Instance* i = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(i, bytes) ? i : nullptr;
}

// The game state's flag word; null without the game state.
int32_t* GameStateFlags() {
    AI_Instance* gs = VarsOf(Obj(kRefGameState), GameState_gst_Layout.ul_BufferSize);
    return gs ? &aivars::Int(gs, GameState_mi_Flags) : nullptr;
}

AI_Instance* MenusVars() { return VarsOf(Obj(kRefMenus), Menus_C_BufferSize); }

// A menus word; 0 without the menus.
int32_t MenusInt(int32_t offset) {
    AI_Instance* m = MenusVars();
    return m ? aivars::Int(m, offset) : 0;
}

// Entry base + k of the menus' text bank; "" when there is none.
const char* MenuText(int32_t k) {
    AI_Instance* m = MenusVars();
    if (!m) return "";
    const AI_TextRef& r = aivars::Var<AI_TextRef>(m, Menus_mt_Texts);
    const char* t = AI_TEXTGet(r.ul_Key, r.ul_Index + uint32_t(k));
    return t ? t : "";
}

// Returns 0 without a menu manager, the same value the tracks read as no box open.
int32_t OpenBox(const char* message, int32_t type, int32_t preset, const char* c1, const char* c2, const char* c3) {
    ScriptMenuManager* m = g_pScriptMenuManager;
    return m ? m->OpenMessageBox(message, type, preset, c1, c2, c3) : 0;
}

// The shell's answer to the open box; 0 while unanswered.
int32_t BoxAnswer() {
    const ScriptMenuManager* m = g_pScriptMenuManager;
    return m ? m->GetMessageBoxAnswer() : 0;
}

void SetTrack2(RefId r) {
    if (AI_Function* f = Fn(r)) AI_EvalFunc_AITrackSet_C(2, f);
}

// Takes the target as an engine address, the form in which the variables hold objects; Check
// converts its partner pointer back for this reason.
void Send(const Zone& z, uint32_t target, int32_t type, int32_t id) {
    LevelObj_Send(target, LevelObj_Message(type, id, z.me));
}

// The player's move message to a place, looking along the place's sight.
void SendMove(const Zone& z, int32_t param, int32_t place_offset) {
    OBJ_tdst_GameObject* player = Obj(kRefPlayer);
    if (!player) return;
    AI_Message m = LevelObj_Message(2, PromptZone_C_Msg_PlayerMove, z.me);
    m.i_Param = param;
    // Without a live place the message still goes out, only with no second object and no
    // direction.
    if (OBJ_tdst_GameObject* place = z.At(place_offset)) {
        m.pst_Object2 = place;
        AI_EvalFunc_OBJSightGet_C(place, &m.st_Vector2);
    }
    AI_EvalFunc_MSGSend_C(player, &m);
}

bool PlayerFree() {
    OBJ_tdst_GameObject* player = Obj(kRefPlayer);
    // Starts at 0 so that a missing player counts as busy, and the After functions keep waiting.
    int32_t free = 0;
    if (player) Tarvo_fn_bIsFreeToAct(player, &free);
    return free == 1;
}

void PadInput(int32_t enabled) {
    if (OBJ_tdst_GameObject* player = Obj(kRefPlayer)) Tarvo_fn_SetPadInputEnabled(player, enabled);
}

// The question: the game and every sound pause until it is answered.
void Ask(const Zone& z) {
    if (OBJ_tdst_GameObject* menus = Obj(kRefMenus)) Menus_fn_PauseGame(menus);
    // The handle is kept because Answer does nothing while it is 0. Answer also undoes both pauses
    // made here, the game's and the sounds'.
    z.Int(PromptZone_mi_BoxHandle) =
        OpenBox(MenuText(PromptZone_C_TextQuestion), 2, 1, MenuText(PromptZone_C_TextYes),
                MenuText(PromptZone_C_TextNo), PromptZone_C_QuestionExtra);
    RUXA_PauseAllSounds();
    SetTrack2(kRefAnswer);
}

// Indexes the array past its dimension word: target 2 reads offset 12 + 4 * 2 = 20. Only 0 to 2
// are valid, as 3 would read the countdown at 24.
void Relay(const Zone& z, int32_t target, int32_t id) {
    Send(z, z.Ref(PromptZone_mo_RelayTargets_Data + 4 * target), 2, id);
}

}  // namespace

const AI_tdst_ModelLayout PromptZone_gst_Layout = {"PromptZone", 0, PromptZone_C_BufferSize, kVars};

// Turns the rotator's angle into on and off messages for three targets. There are three windows,
// 20 degrees to either side of 0, 90 and 180 degrees; an angle between them sends nothing, so the
// targets keep what they were last told.
int32_t PromptZone_trk_RotationRelay() {
    const Zone z = Begin();
    if (!z.self) return AI_C_CodeCompiledEnd;
    AI_Message in{};
    // Empties the box on each run; messages of another type, id or sender are taken out and
    // dropped.
    while (AI_TakeNewestMessage(z.me, &in)) {
        if (in.i_Type != 2 || in.i_Id != PromptZone_C_MsgId_Rotation) continue;
        OBJ_tdst_GameObject* rotator = z.At(PromptZone_mo_Rotator);
        if (!rotator || in.pst_Sender.get() != rotator) continue;
        // The remainder keeps the sign of the angle, so a negative one needs a full turn added. An
        // angle of -0.1 becomes about 6.183, which is above 5.93412 and falls in the window around
        // 0.
        float a = AI_EvalFunc_MATHFMod_C(in.f_Value2, kTwoPi);
        if (a < 0.0f) a += kTwoPi;
        if (a < 0.349066f || a > 5.93412f) {
            Relay(z, 0, PromptZone_C_MsgId_Rotation);
            Relay(z, 1, PromptZone_C_MsgId_RotationOff);
        } else if (a > 1.22173f && a < 1.919862f) {
            // The middle window borders on both others, so it switches both off; the outer windows
            // switch off only target 1.
            Relay(z, 1, PromptZone_C_MsgId_Rotation);
            Relay(z, 0, PromptZone_C_MsgId_RotationOff);
            Relay(z, 2, PromptZone_C_MsgId_RotationOff);
        } else if (a > 2.792527f && a < 3.490659f) {
            Relay(z, 2, PromptZone_C_MsgId_Rotation);
            Relay(z, 1, PromptZone_C_MsgId_RotationOff);
            SetTrack2(kRefCheck);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t PromptZone_trk_StartCheck() {
    const Zone z = Begin();
    if (z.self) SetTrack2(kRefCheck);
    return AI_C_CodeCompiledEnd;
}

// Tries the one-time box first, then the partner, then the plain question. With no flag to raise
// and no player in the volume it changes nothing and stays on the track to look again.
int32_t PromptZone_trk_Check() {
    const Zone z = Begin();
    if (!z.self) return AI_C_CodeCompiledEnd;
    int32_t* flags = GameStateFlags();
    OBJ_tdst_GameObject* guard = z.At(PromptZone_mo_Guard);
    // The flag is raised before the box opens and lives in the game state, not in this zone, so
    // another zone reading the same word will not show the box again.
    if (flags && (*flags & PromptZone_C_FirstUseFlag) == 0 && guard && AI_EvalFunc_COLCobFlagsGet_C(guard) == 0) {
        *flags |= PromptZone_C_FirstUseFlag;
        if (const uint32_t target = z.Ref(PromptZone_mo_FirstUseTarget))
            Send(z, target, PromptZone_C_MsgType_Checkpoint, 0);
        // FirstUseBox reads 0 as not yet opened; an old handle would make it wait for an answer to
        // a box it never opened.
        z.Int(PromptZone_mi_BoxHandle) = 0;
        z.Float(PromptZone_mf_CountDown) = z.Float(PromptZone_mf_FirstUseDelay);
        return AI_EvalFunc_AITrackCurChangeNow_C(Fn(kRefFirstUseBox));
    }
    OBJ_tdst_GameObject* player = Obj(kRefPlayer);
    if (!player || AI_EvalFunc_COLPosInBVTest_C(z.me, player) == 0) return AI_C_CodeCompiledEnd;
    // A partner reference whose object is gone is no partner: waiting for
    // it would never end.
    if (OBJ_tdst_GameObject* partner = z.At(PromptZone_mo_Partner)) {
        Send(z, plat::ToEngineAddress(partner), PromptZone_C_MsgType_Checkpoint, 0);
        // Cleared before the handover so that a ready mark from an earlier visit cannot end the
        // new wait at once.
        z.Int(PromptZone_mi_PartnerReady) = 0;
        SetTrack2(kRefWaitPartner);
        return AI_C_CodeCompiledEnd;
    }
    Ask(z);
    return AI_C_CodeCompiledEnd;
}

// Waits for two things in turn, the partner's checkpoint and the closing of the save box, and then
// lets the menus' prompt mode decide.
int32_t PromptZone_trk_WaitPartner() {
    const Zone z = Begin();
    if (!z.self) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* partner = z.At(PromptZone_mo_Partner);
    int32_t done = 0;
    DrellVisionCheckpoint_fn_bIsDone(partner, &done);
    // Latches the partner's result, so the wait for the save box no longer depends on the partner
    // still reporting done.
    if (done == 1) z.Int(PromptZone_mi_PartnerReady) = 1;
    if (z.Int(PromptZone_mi_PartnerReady) == 0) return AI_C_CodeCompiledEnd;
    if (MenusInt(Menus_mi_SaveBoxHandle) != 0) return AI_C_CodeCompiledEnd;
    DrellVisionCheckpoint_fn_Rearm(partner);
    // Modes 0 and 3 send the player to the no place without asking, and 2 asks. Missing menus read
    // as mode 0. With another value the zone stays here, still marked ready, and reads the mode
    // again on its next run.
    switch (MenusInt(Menus_mi_PromptMode)) {
    case 0:
    case 3:
        SendMove(z, 0, PromptZone_mo_NoPlace);
        SetTrack2(kRefAfterNo);
        AI_EvalFunc_AITrackDelaySet_C(kMoveDelay);
        return 0;
    case 2:
        Ask(z);
        z.Int(PromptZone_mi_PartnerReady) = 0;
        return AI_C_CodeCompiledEnd;
    default: return AI_C_CodeCompiledEnd;
    }
}

int32_t PromptZone_trk_Answer() {
    const Zone z = Begin();
    if (!z.self) return AI_C_CodeCompiledEnd;
    int32_t& box = z.Int(PromptZone_mi_BoxHandle);
    if (box == 0) return AI_C_CodeCompiledEnd;
    const int32_t answer = BoxAnswer();
    if (answer == 0) return AI_C_CodeCompiledEnd;
    box = 0;
    RUXA_ResumeAllSounds();
    if (OBJ_tdst_GameObject* menus = Obj(kRefMenus)) Menus_fn_ResumeGame(menus);
    PadInput(0);
    // Only the first choice means yes; every other non-zero answer is handled as no.
    if (answer == 1) {
        SendMove(z, 2, PromptZone_mo_YesPlace);
        SetTrack2(kRefAfterYes);
    } else {
        SendMove(z, 0, PromptZone_mo_NoPlace);
        SetTrack2(kRefAfterNo);
    }
    AI_EvalFunc_AITrackDelaySet_C(kMoveDelay);
    return 0;
}

// Gives the pad back only once the player is free again. Check then runs anew, so a no place
// inside the zone's volume would bring the question straight back.
int32_t PromptZone_trk_AfterNo() {
    const Zone z = Begin();
    if (!z.self || !PlayerFree()) return AI_C_CodeCompiledEnd;
    PadInput(1);
    SetTrack2(kRefCheck);
    return AI_C_CodeCompiledEnd;
}

int32_t PromptZone_trk_AfterYes() {
    const Zone z = Begin();
    if (!z.self) return AI_C_CodeCompiledEnd;
    int32_t& presses = z.Int(PromptZone_mi_HiddenPresses);
    // Both buttons must stay down while the third is tapped; letting go of either sets the count
    // back to 0. This works only until the player is free, when the track is cleared.
    if (AI_EvalFunc_INOButtonDown_C(0, kHeldA) && AI_EvalFunc_INOButtonDown_C(0, kHeldB)) {
        if (AI_EvalFunc_INOButtonJustPressed_C(0, kPressed) && ++presses > kPressesToPlay) {
            presses = 0;
            AI_EvalFunc_GAMEVideoPlayFile_C(PromptZone_C_HiddenMovie, 0, 0);
            return AI_C_CodeCompiledEnd;
        }
    } else {
        presses = 0;
    }
    if (PlayerFree()) AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

// Runs in three phases told apart by the countdown and the handle: wait, open the box, wait for
// its answer. Any answer ends it.
int32_t PromptZone_trk_FirstUseBox() {
    const Zone z = Begin();
    if (!z.self) return AI_C_CodeCompiledEnd;
    float& count_down = z.Float(PromptZone_mf_CountDown);
    if (count_down > 0.0f) {
        // Lowers the delay by the frame time and may pass below 0. A delay of 0.05 with frames of
        // 0.02 goes to 0.03, 0.01 and -0.01, and the fourth run opens the box.
        count_down -= AI_EvalFunc_TIMEFrameGet_C();
        return AI_C_CodeCompiledEnd;
    }
    int32_t& box = z.Int(PromptZone_mi_BoxHandle);
    if (box == 0) {
        box = OpenBox(MenuText(PromptZone_C_TextFirstUse), 1, 0, PromptZone_C_FirstUseChoices[0],
                      PromptZone_C_FirstUseChoices[1], PromptZone_C_FirstUseChoices[2]);
        return AI_C_CodeCompiledEnd;
    }
    if (BoxAnswer() == 0) return AI_C_CodeCompiledEnd;
    box = 0;
    if (const uint32_t target = z.Ref(PromptZone_mo_FirstUseTarget))
        Send(z, target, PromptZone_C_MsgType_FirstUseDone, 0);
    SetTrack2(kRefCheck);
    return AI_C_CodeCompiledEnd;
}
