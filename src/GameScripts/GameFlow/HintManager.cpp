/*
 * Chooses at most one tutorial hint per frame and shows it as a line of 2D text with a shadow,
 * faded out and in. Rules and other models post a hint with its text during the frame, and a hint
 * of higher priority replaces the one already posted. The main track then passes the winner to
 * HintManager_fn_ShowHint, which keeps minimum times, uses up the hint's count and starts the
 * fade-out track, which hands over to the fade-in track when a new text is due. Posted hint and
 * combat answers live for one frame: the main track sets them back to -1 at its end, after
 * showing.
 */
#include "GameScripts/GameFlow/HintManager.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/HintManagerLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoServices.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text2d.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"

// Optional observer of spoken lines, null when nobody listens. HintManager_Say calls it before the
// voice starts and ignores nothing it returns, as it returns nothing: it can watch a line but not
// stop it.
void (*HintManager_gpfn_VoiceWatch)(OBJ_tdst_GameObject*, int32_t, int32_t, uint32_t, int32_t, float) = nullptr;

namespace {

using aivars::Elem;
using aivars::Float;
using aivars::Int;
using aivars::Var;

constexpr uint32_t kPlayerKey = 0xCC000431u;
constexpr uint32_t kCameraKey = 0xCC000403u;
constexpr uint32_t kDirectorKey = 0x08002717u;
constexpr uint32_t kRegistryKey = 0xB60024A9u;
// The main menu's map: there the hints run even without the interface.
constexpr int32_t kMenuMap = 0x0E00016C;
// Byte offset of a word in the camera object's variables. The global rules read 1 there as a call
// for hint 8 and 2 as a call for hint 9.
constexpr int32_t kCameraHintWord = 0x44;

// These values index both kRefs and the cache, so a new entry goes at the same place in the enum
// and in the table.
enum RefId : int {
    kRefGameState,
    kRefPlayer,
    kRefInterface,
    kRefCamera,
    kRefDirector,
    kRefRegistry,
    kRefGlobal,
    kRefMain,
    kRefFadeIn,
    kRefFadeOut,
    kRefCount
};
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, GameInterfaceManager_C_ObjectKey},
    {AI_REF_GameObject, kCameraKey},
    {AI_REF_GameObject, kDirectorKey},
    {AI_REF_GameObject, kRegistryKey},
    {AI_REF_GameObject, Global_C_ObjectKey},
    {AI_REF_Function, HintManager_C_Key_trk_Main},
    {AI_REF_Function, HintManager_C_Key_trk_FadeIn},
    {AI_REF_Function, HintManager_C_Key_trk_FadeOut},
};
// Catches a missing or extra entry, but not two entries in the wrong order.
static_assert(sizeof kRefs / sizeof kRefs[0] == kRefCount);
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

// Obj, Function and StateWord read the cache as it is, so an entry point calls this before it uses
// them.
void Refresh() { AI_ProcedureRefresh(g_cache, g_stamp); }
OBJ_tdst_GameObject* Obj(RefId r) { return AI_pst_LiveObject(g_cache.aul_Values[r]); }
AI_Function* Function(RefId r) { return CAM_pst_FunctionRef(g_cache.aul_Values[r], kRefs[r].ul_Key); }
int32_t* StateWord(int32_t offset) { return CAM_pi_GameStateWord(g_cache.aul_Values[kRefGameState], offset); }
// A missing game state reads as 0. In the main track that hides the text, because both options it
// tests then count as off.
int32_t StateValue(int32_t offset) {
    const int32_t* w = StateWord(offset);
    return w ? *w : 0;
}

// Gives null for an object whose variable block does not pass the size check, so that the offsets
// used below stay inside the block. Callers test the result before they read a variable.
AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(self, HintManager_C_BufferSize) ? self : nullptr;
}
AI_TextRef& Text(AI_Instance* self, int32_t offset) { return Var<AI_TextRef>(self, offset); }

// The hero's variables; 0 for a hero who is not there.
AI_Instance* Hero() {
    AI_Instance* hero = AI_pst_GetInstance(Obj(kRefPlayer));
    return AI_b_InstanceHasBlock(hero, Tarvo_C_VarBufferSize) ? hero : nullptr;
}
int32_t HeroInt(int32_t offset) {
    AI_Instance* hero = Hero();
    return hero ? Int(hero, offset) : 0;
}
int32_t Group() { return HeroInt(Tarvo_mi_BehaviourState); }
int32_t Move() { return HeroInt(Tarvo_mi_MoveId); }
// Without a hero the answer is -1, which matches none of the action numbers tested below, whereas
// 0 could be mistaken for an action.
int32_t CurrentAction() {
    OBJ_tdst_GameObject* player = Obj(kRefPlayer);
    return player ? AI_EvalFunc_ACTCurrentActionGet_C(player) : -1;
}

// Guards the index into the priority table. Counted guards the count words in the same way: a hint
// that is valid but not counted can be shown without limit.
constexpr bool ValidHint(int32_t n) { return n >= 0 && n < HintManager_C_NbHints; }
constexpr bool Counted(int32_t n) { return n >= 0 && n < HintManager_C_NbCountedHints; }

// Minimum time on screen in seconds. While it runs, HintManager_fn_ShowHint accepts no change, so
// hint 12 stays for 5 s even if its request ends after one frame. With -1 there is no hold and the
// hint follows the requests from frame to frame.
float Duration(int32_t n) {
    switch (n) {
    case 12: case 34: case 50: return 5.0f;
    case 15: case 16: case 18: case 24: case 25: return 8.0f;
    case 23: return 10.0f;
    case 29: case 35: return 3.0f;
    default: return -1.0f;
    }
}

// Hints that get a pulse effect once they are fully faded in.
bool Pulsing(int32_t n) {
    switch (n) {
    case 11: case 13: case 16: case 26: case 45: case 49: case 54: case 63: case 77: case 78: case 80: case 84:
        return true;
    default: return false;
    }
}

// Hints whose count stays when they stop being requested.
bool KeepsCount(int32_t n) { return n == 13 || n == 14 || n == 19 || n == 21 || n == 22; }

// (hint, priority) as the priority writer sets them; 75, 76 and 83 keep
// their initial ones.
constexpr int32_t kPriorities[][2] = {
    {0, 9},   {1, 19},  {2, 19},  {3, 19},  {4, 25},  {5, 18},  {6, 20},  {7, 50},  {8, 20},  {9, 20},
    {10, 19}, {11, 50}, {12, 50}, {13, 23}, {14, 31}, {15, 30}, {16, 41}, {17, 40}, {18, 35}, {19, 25},
    {20, 30}, {21, 20}, {22, 20}, {23, 20}, {24, 20}, {25, 35}, {26, 41}, {27, 50}, {28, 10}, {29, 11},
    {30, 10}, {31, 20}, {32, 30}, {33, 10}, {34, 11}, {35, 12}, {36, 10}, {37, 9},  {38, 10}, {39, 10},
    {40, 10}, {41, 10}, {42, 9},  {43, 11}, {44, 10}, {45, 11}, {46, 10}, {47, 20}, {48, 9},  {49, 21},
    {50, 10}, {51, 21}, {52, 10}, {53, 10}, {54, 10}, {55, 10}, {56, 10}, {57, 10}, {58, 10}, {59, 11},
    {60, 9},  {61, 10}, {62, 18}, {63, 10}, {64, 10}, {65, 10}, {66, 10}, {67, 10}, {68, 10}, {69, 10},
    {70, 10}, {71, 20}, {72, 9},  {73, 10}, {74, 10}, {77, 32}, {78, 33}, {79, 25}, {80, 26}, {81, 20},
    {82, 21}, {84, 55}, {85, 35}, {86, 10}, {87, 10}, {88, 20}, {89, 20}, {90, 20},
};

// The texts the two entries carry while no hint is shown.
constexpr const char* kIdleText = "";
// Entry 0 is the shadow and entry 1 the text: the shadow sits 0.002 further along both screen
// axes.
const MATH_tdst_Vector kShadowAt{0.502f, 0.852f, 0.2f};
const MATH_tdst_Vector kTextAt{0.5f, 0.85f, 0.2f};
constexpr int32_t kEntryFlags = 5;

// Shadow and text share one alpha. The level must lie in 0 to 1, which the fade tracks ensure by
// clamping first: a negative level would wrap to a huge unsigned value. A level of 0.5 gives
// 127.5, rounded to 128.
void SetAlpha(OBJ_tdst_GameObject* me, float level) {
    const uint32_t alpha = uint32_t(std::lround(level * 255.0f));
    AI_EvalFunc_TEXT2DAlphaSet_C(me, 0, 0, -1, alpha);
    AI_EvalFunc_TEXT2DAlphaSet_C(me, 1, 0, -1, alpha);
}

// The fade's step: 1/8 s of real time whatever the script time scale.
float FadeStep() {
    const float scale = AI_EvalFunc_TIMEScaleGet_C();
    if (scale == 0.0f) {
        AI_DiagTrace(0, "HintManager: script time scale is 0");
        // A stopped clock cannot be divided by: the step is a full one.
        return 1.0f;
    }
    // Dividing by the scale takes slow motion out of the frame time. At scale 0.5 a real frame of
    // 1/60 s reads as 1/120 s; the division restores 1/60 s and the step is 8/60, about 0.133.
    return 8.0f * (AI_EvalFunc_TIMEFrameGet_C() / scale);
}

// Posts one of the manager's own hints, its text taken from the variable at text_offset. Number
// and text are written together because HintManager_fn_ShowHint later copies the posted text for
// the posted number.
bool Post(OBJ_tdst_GameObject* me, int32_t n, int32_t text_offset) {
    AI_Instance* self = Self(me);
    if (!self) return false;
    int32_t can = 0;
    HintManager_fn_bCanPostHint(me, &can, n);
    if (can != 1) return false;
    Int(self, HintManager_mi_Posted) = n;
    Text(self, HintManager_mt_Posted) = Text(self, text_offset);
    return true;
}

// Asks without posting. The rules test this first, so that a hint that is used up or outranked
// does not start its timer or change its flags.
bool Allowed(OBJ_tdst_GameObject* me, int32_t n) {
    int32_t can = 0;
    HintManager_fn_bCanPostHint(me, &can, n);
    return can == 1;
}

// The result starts at 0, so a predicate that returns without writing counts as a no.
int32_t Answer(void (*predicate)(OBJ_tdst_GameObject*, int32_t*), OBJ_tdst_GameObject* me) {
    int32_t out = 0;
    predicate(me, &out);
    return out;
}

// A timer block: starts the shared timer once (its flag remembers it) and
// answers whether less than `seconds` have passed since.
bool TimerRuns(AI_Instance* self, int32_t flag, float seconds) {
    // Hints 7, 15, 16, 18, 23, 24, 25 and 85 share this one start time. A block that starts its
    // timer therefore also moves the window of another one still running. The flag is not cleared
    // here, so calling again does not reopen a window that has passed.
    float& start = Float(self, HintManager_mf_TimerStart);
    if (Int(self, flag) == 0) {
        Int(self, flag) = 1;
        start = AI_EvalFunc_TIMEGet_C();
    }
    return AI_EvalFunc_TIMEGet_C() - start < seconds;
}

}  // namespace

// Gives a pointer into the game state, so a write through it changes the count itself. Null means
// an uncounted hint or no game state, and callers must test for it.
int32_t* HintManager_pi_HintCount(int32_t n) {
    if (!Counted(n)) return nullptr;
    Refresh();
    return StateWord(GameState_ma_HintCounts_Data + 4 * n);
}

void HintManager_Say(OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, uint32_t event, int32_t mode,
                     float delay) {
    if (!speaker) return;
    if (HintManager_gpfn_VoiceWatch) HintManager_gpfn_VoiceWatch(speaker, bank, line, event, mode, delay);
    // A non-zero event selects the queued voice and leaves bank and line unused; with event 0 the
    // line is played by bank and line number.
    if (event != 0) AI_EvalFunc_SNDVoiceQueue_C(speaker, event, mode, delay);
    else AI_EvalFunc_SNDVoicePlay_C(speaker, bank, line, mode, delay);
}

// ------------------------------------------------------------------ tracks

int32_t HintManager_trk_SetPriorities() {
    // Writes the pairs into the table by hint number. Until this has run, hints compete with the
    // priorities the table started with.
    AI_Instance* self = Self(AI_gpst_CurrentGameObject);
    if (!self) return AI_C_CodeCompiledEnd;
    for (const auto& p : kPriorities) Elem<int32_t>(self, HintManager_ma_Priority_Data, p[0]) = p[1];
    return AI_C_CodeCompiledEnd;
}

int32_t HintManager_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // The effect holds the two text entries, so it is created before the calls that fill and place
    // them.
    AI_EvalFunc_GFXCreate_C(me, 17, HintManager_C_TextEffect);
    TXO_SetEntryText(me, 0, kIdleText);
    TXO_SetEntryText(me, 1, kIdleText);
    SetAlpha(me, 0.0f);
    AI_EvalFunc_TEXT2DPosSet_C(me, 0, &kShadowAt);
    AI_EvalFunc_TEXT2DPosSet_C(me, 1, &kTextAt);
    AI_EvalFunc_TEXT2DFlagsSet_C(me, 0, kEntryFlags);
    AI_EvalFunc_TEXT2DFlagsSet_C(me, 1, kEntryFlags);
    // Keeps the effect hidden until the main track has decided whether hints may be seen.
    AI_EvalFunc_GFXFlagsSet_C(me, HintManager_C_TextEffect, 0, 0);
    if (AI_Function* main = Function(kRefMain)) AI_EvalFunc_AITrackCurChange_C(main);
    // -1 stands for not answered yet. A 0 would be taken as a finished answer, and the first frame
    // would report no combat without asking the director.
    Int(self, HintManager_mi_LastCombat) = -1;
    Int(self, HintManager_mi_CombatAnswer) = -1;
    Int(self, HintManager_mi_LastAlert) = -1;
    Int(self, HintManager_mi_AlertAnswer) = -1;
    return AI_C_CodeCompiledEnd;
}

int32_t HintManager_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    int32_t active = 0;
    if (OBJ_tdst_GameObject* ui = Obj(kRefInterface)) GameInterfaceManager_fn_bIsActive(ui, &active);
    // On the menu map the hints also wait until the display value has come down to 0.
    if (!active && StateValue(GameState_mk_CurrentMap) == kMenuMap && AI_EvalFunc_GFXDisplayValueGet_C() <= 0.0f)
        active = 1;
    if (active) {
        // The rule tracks are called as plain functions within this frame. A code other than the
        // normal end is passed up at once, and then neither the display nor the resets below are
        // reached.
        if (Int(self, HintManager_mb_GlobalHints) != 0) {
            const int32_t code = HintManager_trk_GlobalHints();
            if (code != AI_C_CodeCompiledEnd) return code;
        }
        if (Int(self, HintManager_mb_BlockHints) != 0) {
            const int32_t code = HintManager_trk_BlockHints();
            if (code != AI_C_CodeCompiledEnd) return code;
        }
    } else {
        // Drops what other models have posted, so that the call below sees no hint and fades out
        // the current one as soon as its minimum time is over.
        Int(self, HintManager_mi_Posted) = -1;
    }
    // Has to come before the resets below, since it reads the posted number and text.
    HintManager_fn_ShowHint(me, Int(self, HintManager_mi_Posted));
    // This switches the display only. Requests, counts and fades go on underneath, so turning
    // tutorials back on shows the hint in its current state.
    const bool visible = StateValue(GameState_mi_DebugOption2) != 0 && active && StateValue(GameState_mb_TutorialsOn) != 0;
    AI_EvalFunc_GFXFlagsSet_C(me, HintManager_C_TextEffect, 0, visible ? 1 : 0);
    // The answers are kept as last frame's before they are cleared. HintManager_fn_bIsInCombat and
    // HintManager_fn_bIsCombatAlert need this to recognise the first frame of a fight or an alert;
    // in the reverse order every frame would look like the first.
    Int(self, HintManager_mi_LastCombat) = Int(self, HintManager_mi_CombatAnswer);
    Int(self, HintManager_mi_LastAlert) = Int(self, HintManager_mi_AlertAnswer);
    Int(self, HintManager_mi_Posted) = -1;
    Int(self, HintManager_mi_CombatAnswer) = -1;
    Int(self, HintManager_mi_AlertAnswer) = -1;
    return AI_C_CodeCompiledEnd;
}

// Goes through the rules in a fixed order and lets priorities decide. Among equals the earlier
// rule wins: once hint 6 (20) is posted, hint 8 (20) is refused, while hint 25 (35) still replaces
// it.
int32_t HintManager_trk_GlobalHints() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // A count of 0 means that the hint has been used up, and later rules build on that: hint 17
    // waits until hint 16 is gone. A missing count also reads as 0.
    const auto count = [](int32_t n) {
        const int32_t* c = HintManager_pi_HintCount(n);
        return c ? *c : 0;
    };
    const int32_t a = Answer(HintManager_fn_iGetPlayerStateA, me);
    const int32_t b = Answer(HintManager_fn_iGetPlayerStateB, me);
    const int32_t c = Answer(HintManager_fn_iGetPlayerStateC, me);
    const bool match = Answer(HintManager_fn_bPlayerStatesMatch, me) != 0;

    if (Allowed(me, 0)) {
        const int32_t s = Answer(HintManager_fn_iGetMoveGroup7State, me);
        if (s == 1 || s == 2) Post(me, 0, HintManager_mt_Hint0);
    }
    if (Allowed(me, 6) && Answer(HintManager_fn_bIsPlayerInMove1091, me)) Post(me, 6, HintManager_mt_Hint6);
    {
        AI_Instance* camera = AI_pst_GetInstance(Obj(kRefCamera));
        // The block must reach to 0x48, the end of the 4-byte word at 0x44, before the word is
        // read.
        const int32_t v = AI_b_InstanceHasBlock(camera, kCameraHintWord + 4) ? Int(camera, kCameraHintWord) : 0;
        if (v == 1 && Allowed(me, 8)) Post(me, 8, HintManager_mt_Hint8);
        else if (v == 2 && Allowed(me, 9)) Post(me, 9, HintManager_mt_Hint9);
    }
    if (Allowed(me, 18) && b == 2) {
        // For 8 s the text is shown; after that, if the condition still holds, a spoken line
        // follows.
        if (TimerRuns(self, HintManager_mb_Timer18, 8.0f)) {
            Post(me, 18, HintManager_mt_Hint18);
        } else if (OBJ_tdst_GameObject* global = Obj(kRefGlobal)) {
            // Starts at 1 so that the line stays unsaid if Global gives no answer. State bit 18
            // records that it has been said and keeps the next frames from repeating it.
            int32_t said = 1;
            Global_fn_bTestStateBit(global, &said, 18);
            if (!said) {
                HintManager_Say(me, 0, 0, 0xF00B0002u, 0, 0.1f);
                Global_fn_SetStateBit(global, 18, 1);
            }
        }
    }
    if (Allowed(me, 25) && b == 4 && TimerRuns(self, HintManager_mb_Timer25, 8.0f)) Post(me, 25, HintManager_mt_Hint25);
    if (Allowed(me, 16) && match && TimerRuns(self, HintManager_mb_Timer16, 8.0f)) Post(me, 16, HintManager_mt_Hint16);
    // Remembers the maximum of charges at this moment, because the rule for hint 7 waits for it to
    // grow. If hint 17 was posted at 3, hint 7 can follow once the value is 4 and the charges no
    // longer match. Setting the state to 1 also re-arms the 10 s window of hint 7.
    if (Allowed(me, 17) && count(16) == 0 && match && Group() == 10) {
        Post(me, 17, HintManager_mt_Hint17);
        Int(self, HintManager_mb_Hint17Posted) = 1;
        Int(self, HintManager_mi_Hint7State) = 1;
        Int(self, HintManager_mi_Hint17StateC) = c;
    }
    if (Allowed(me, 7) && !match && Int(self, HintManager_mb_Hint17Posted) != 0 &&
        Int(self, HintManager_mi_Hint17StateC) < c) {
        int32_t& state = Int(self, HintManager_mi_Hint7State);
        // State 1 means armed, 2 means running. The start time is taken at the change from 1 to 2,
        // so later frames measure from there instead of restarting.
        if (state == 1) {
            state = 2;
            Float(self, HintManager_mf_TimerStart) = AI_EvalFunc_TIMEGet_C();
        }
        if (state == 2 && AI_EvalFunc_TIMEGet_C() - Float(self, HintManager_mf_TimerStart) < 10.0f)
            Post(me, 7, HintManager_mt_Hint7);
    }
    const bool blocked = Answer(HintManager_fn_bIsActionBlocked, me) != 0;
    // Hint 84 stays up while the action is blocked. The first unblocked frame after it marks it
    // done, so a later block does not bring it back.
    if (Allowed(me, 84) && count(7) == 1) {
        if (blocked && Int(self, HintManager_mb_Hint84Done) == 0) {
            Int(self, HintManager_mb_Hint84Posted) = 1;
            Post(me, 84, HintManager_mt_Hint84);
        } else if (!blocked && Int(self, HintManager_mb_Hint84Posted) != 0) {
            Int(self, HintManager_mb_Hint84Done) = 1;
        }
    }
    if (Allowed(me, 85) && count(7) == 1 && !blocked && Int(self, HintManager_mb_Hint84Posted) != 0 &&
        Int(self, HintManager_mb_Hint85Done) == 0) {
        // Called for its side effect: the limit of 0 only makes it start the timer, and the answer
        // is dropped. If the start is at 50 s, hint 85 is posted from 53 s until just before 61 s
        // and is then done for good.
        TimerRuns(self, HintManager_mb_Timer85, 0.0f);
        const float since = AI_EvalFunc_TIMEGet_C() - Float(self, HintManager_mf_TimerStart);
        if (since >= 11.0f) Int(self, HintManager_mb_Hint85Done) = 1;
        else if (since >= 3.0f) Post(me, 85, HintManager_mt_Hint85);
    }
    if (Allowed(me, 23) && count(7) == 1 && c == 4 && a == 1 && TimerRuns(self, HintManager_mb_Timer23, 8.0f))
        Post(me, 23, HintManager_mt_Hint23);
    if (Allowed(me, 24) && count(7) == 1 && c == 5 && a == 0 && TimerRuns(self, HintManager_mb_Timer24, 8.0f))
        Post(me, 24, HintManager_mt_Hint24);
    // Works on the fall of the time units below 2. Two or more arm it; the first frame below 2 on
    // which both counts also fit takes the start time and disarms it. The hint then has 8 s, and
    // reaching 2 units again arms it anew.
    if (Allowed(me, 15)) {
        if (b >= 2) Int(self, HintManager_mb_Hint15Armed) = 1;
        if (count(14) == 0 && count(17) != 0 && b < 2) {
            float& start = Float(self, HintManager_mf_TimerStart);
            if (Int(self, HintManager_mb_Hint15Armed) != 0) {
                Int(self, HintManager_mb_Hint15Armed) = 0;
                start = AI_EvalFunc_TIMEGet_C();
            }
            if (start >= 0.0f && AI_EvalFunc_TIMEGet_C() - start < 8.0f) Post(me, 15, HintManager_mt_Hint15);
        }
    }
    if (Allowed(me, 26) && Answer(HintManager_fn_bIsTimeEffectOwner, me)) Post(me, 26, HintManager_mt_Hint26);
    return AI_C_CodeCompiledEnd;
}

// Posts nothing itself. It sets the counts of hints 1, 2, 3 and 5 to 0, and
// HintManager_fn_bCanPostHint then refuses them.
int32_t HintManager_trk_BlockHints() {
    Refresh();
    for (const int32_t n : {1, 2, 3, 5})
        if (int32_t* c = HintManager_pi_HintCount(n)) *c = 0;
    return AI_C_CodeCompiledEnd;
}

// Runs once per frame until the text is invisible, and only then exchanges it. When nothing was on
// screen the level is already 0, so a first hint passes through here in a single step.
int32_t HintManager_trk_FadeOut() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    float& level = Float(self, HintManager_mf_FadeLevel);
    GameInterfaceManager_fn_fApproach(Obj(kRefInterface), &level, level, 0.0f, FadeStep());
    if (level < 0.0f) level = 0.0f;
    SetAlpha(me, level);
    // Tests the rounded alpha, not the level: 0.001 gives 0.255, which rounds to 0 and ends the
    // fade.
    if (std::lround(level * 255.0f) > 0) return AI_C_CodeCompiledEnd;
    // Must be exactly 0, since the fade-in track takes that value as its sign to load the new
    // text.
    level = 0.0f;
    TXO_SetEntryText(me, 0, kIdleText);
    TXO_SetEntryText(me, 1, kIdleText);
    // A hint chosen by now goes on to the fade-in; otherwise the fade track stops here.
    if (Int(self, HintManager_mi_Shown) != -1) {
        if (AI_Function* in = Function(kRefFadeIn)) AI_EvalFunc_AITrackCurChange_C(in);
    } else {
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t HintManager_trk_FadeIn() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    float& level = Float(self, HintManager_mf_FadeLevel);
    // Exactly 0 marks the first pass. Text, colours and size are set while nothing can be seen,
    // and later passes only raise the level.
    if (level == 0.0f) {
        const AI_TextRef& t = Text(self, HintManager_mt_Shown);
        const char* text = AI_TEXTGet(t.ul_Key, t.ul_Index);
        TXO_SetEntryText(me, 0, text ? text : kIdleText);
        TXO_SetEntryText(me, 1, text ? text : kIdleText);
        AI_EvalFunc_TEXT2DColorSet_C(me, 0, 0, -1, HintManager_C_ShadowColour);
        AI_EvalFunc_TEXT2DColorSet_C(me, 1, 0, -1, HintManager_C_TextColour);
        TXO_SetCharsSize(me, 0, 0, -1, -1.0f, 1.0f);
        TXO_SetCharsSize(me, 1, 0, -1, -1.0f, 1.0f);
        // Keeps the pulse of an earlier hint from carrying over to this one.
        TXO_RemoveEffect(me, -1);
    }
    GameInterfaceManager_fn_fApproach(Obj(kRefInterface), &level, level, 1.0f, FadeStep());
    if (level > 1.0f) level = 1.0f;
    SetAlpha(me, level);
    // Finished once the alpha rounds to 255, which a level of 0.999 already reaches (254.7). The
    // level is then set to exactly 1.
    if (std::lround(level * 255.0f) < 255) return AI_C_CodeCompiledEnd;
    level = 1.0f;
    // The pulse starts after the fade, so that it does not act on text that is still appearing.
    if (Pulsing(Int(self, HintManager_mi_Shown))) {
        const int32_t id = TXO_AddEffect(me, HintManager_C_PulseKind, 1, 0, -1);
        TXO_SetEffectParam(me, id, 0, 1);
        TXO_SetEffectParam(me, id, 200, HintManager_C_PulseColourA);
        TXO_SetEffectParam(me, id, 201, HintManager_C_PulseColourB);
        TXO_SetEffectReal(me, id, 250, 0.1f);
    }
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ posting and showing

void HintManager_fn_bCanPostHint(OBJ_tdst_GameObject* manager, int32_t* out, int32_t n) {
    AI_ProcedureContext context(manager);
    Refresh();
    *out = 0;
    AI_Instance* self = Self(manager);
    // The priority table has 91 entries: any other hint is refused.
    if (!self || !ValidHint(n)) return;
    // A counted hint needs a count left. Having no game state to look it up in is treated like a
    // count of 0.
    if (Counted(n)) {
        const int32_t* c = HintManager_pi_HintCount(n);
        if (!c || *c == 0) return;
    }
    const int32_t posted = Int(self, HintManager_mi_Posted);
    if (posted == -1) {
        *out = 1;
        return;
    }
    // A stored number outside the table refuses the new hint instead of indexing with it. The
    // comparison after this is strict, so an equal priority does not replace the posted hint, and
    // posting the same hint twice is refused the second time.
    if (!ValidHint(posted)) return;
    *out = Elem<int32_t>(self, HintManager_ma_Priority_Data, n) >
                   Elem<int32_t>(self, HintManager_ma_Priority_Data, posted)
               ? 1
               : 0;
}

// The way in for other models, which bring their own text. A post made after the main track has
// run stays until its next run; one made before it competes in the same frame. A refused hint or a
// null text leaves the current post as it was.
void HintManager_fn_PostHint(OBJ_tdst_GameObject* manager, int32_t n, const AI_TextRef* text) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self || !text) return;
    int32_t can = 0;
    HintManager_fn_bCanPostHint(manager, &can, n);
    if (can != 1) return;
    Int(self, HintManager_mi_Posted) = n;
    Text(self, HintManager_mt_Posted) = *text;
}

// Compares the hint wanted now (f, -1 for none) with the one wanted at the last accepted call (e)
// and starts a fade when they differ. Expects the posted text to belong to f, as it does when the
// main track calls it.
void HintManager_fn_ShowHint(OBJ_tdst_GameObject* manager, int32_t f) {
    AI_ProcedureContext context(manager);
    Refresh();
    AI_Instance* self = Self(manager);
    if (!self || (f != -1 && !ValidHint(f))) return;
    const float now = AI_EvalFunc_TIMEGet_C();
    float& start = Float(self, HintManager_mf_ShowStart);
    float& duration = Float(self, HintManager_mf_Duration);
    float& second = Float(self, HintManager_mf_SecondLimit);
    int32_t& shown = Int(self, HintManager_mi_Shown);
    // Leaves before the request is updated, so a change that comes during the minimum time is
    // handled on the first call after it, including the loss of a count.
    if (start > 0.0f && duration > 0.0f && now - start < duration) return;
    const auto fade_out = [&] {
        if (AI_Function* out = Function(kRefFadeOut)) AI_EvalFunc_AITrackSet_C(4, out);
    };
    const int32_t e = Int(self, HintManager_mi_Requested);
    // One showing is used up when the hint gives way, not when it appears. With a count of 2, hint
    // 16 can be shown twice and is then refused. The test for more than 0 keeps the count from
    // going negative.
    if (e != -1 && e != f && !KeepsCount(e)) {
        if (int32_t* c = HintManager_pi_HintCount(e); c && *c > 0) --*c;
    }
    if (f == -1) {
        start = -1.0f;
        second = -1.0f;
        duration = -1.0f;
        // Only the change from a hint to none starts the fade, so idle frames do not restart it.
        if (e != -1) {
            shown = -1;
            fade_out();
        }
    } else if (f == e) {
        if (start > 0.0f && second > 0.0f && now - start >= second) {
            shown = -1;
            fade_out();
        }
    } else {
        // The time runs from the request, so the fades count towards the minimum duration.
        start = now;
        duration = Duration(f);
        const int32_t posted = Int(self, HintManager_mi_Posted);
        // Number and text are copied because the posted ones may change on the next frame while
        // the fade still needs them. Even a new hint begins with the fade-out, which removes the
        // old text and then calls up the fade-in.
        if (shown != posted) {
            shown = posted;
            Text(self, HintManager_mt_Shown) = Text(self, HintManager_mt_Posted);
            fade_out();
        }
    }
    Int(self, HintManager_mi_Requested) = f;
}

void HintManager_fn_fGetHintDuration(OBJ_tdst_GameObject*, float* out, int32_t n) { *out = Duration(n); }

void HintManager_fn_bIsPulsingHint(OBJ_tdst_GameObject*, int32_t* out, int32_t n) { *out = Pulsing(n) ? 1 : 0; }

// ------------------------------------------------------------------ predicates

namespace {

// Runs a predicate body in the manager's context with the cache fresh.
template <typename Body>
void Predicate(OBJ_tdst_GameObject* manager, int32_t* out, Body body) {
    AI_ProcedureContext context(manager);
    Refresh();
    *out = body();
}

}  // namespace

// Here and in most of the move tests below the move counts only together with its behaviour state,
// so a move number left over from another state gives 0.
void HintManager_fn_bIsPlayerInMove1042(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return Group() == 4 && Move() == 1042 ? 1 : 0; });
}
void HintManager_fn_iGetPlayerMoveKind5(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] {
        if (Group() != 5) return 0;
        return Move() == 1052 ? 1 : Move() == 1056 ? 2 : 0;
    });
}
void HintManager_fn_bIsPlayerInMove1091(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return Group() == 9 && Move() == 1091 ? 1 : 0; });
}
void HintManager_fn_bIsPlayerInMove1092(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return Group() == 9 && Move() == 1092 ? 1 : 0; });
}
void HintManager_fn_bIsPlayerInMove1093(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return Group() == 9 && Move() == 1093 ? 1 : 0; });
}
void HintManager_fn_bIsPlayerInMove1501(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return Move() == 1501 ? 1 : 0; });
}
void HintManager_fn_bIsPlayerInMove2501(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return Group() == 25 && Move() == 2501 ? 1 : 0; });
}
void HintManager_fn_bIsPlayerInMoves1601To1603(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return Group() == 16 && Move() >= 1601 && Move() <= 1603 ? 1 : 0; });
}
void HintManager_fn_bIsPlayerInMoves1803To1806(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return Group() == 18 && Move() >= 1803 && Move() <= 1806 ? 1 : 0; });
}
void HintManager_fn_bIsPlayerInGroup8(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return Group() == 8 ? 1 : 0; });
}
// Gives 0 outside group 7 or in move 1071, 3 when the hero's state test for 2 succeeds, else 2
// with a shimmy direction set and 1 without one. The rule for hint 0 uses 1 and 2 and leaves out
// 3.
void HintManager_fn_iGetMoveGroup7State(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] {
        if (Group() != 7 || Move() == 1071) return 0;
        int32_t tested = 0;
        if (OBJ_tdst_GameObject* player = Obj(kRefPlayer)) Tarvo_fn_bTestStateValue(player, &tested, 2);
        if (tested == 1) return 3;
        return HeroInt(Tarvo_mi_ShimmyDirection) != 0 ? 2 : 1;
    });
}
void HintManager_fn_bIsPlayerInAction42(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return CurrentAction() == 42 ? 1 : 0; });
}
// Action 383 is accepted as well as 382.
void HintManager_fn_bIsPlayerInAction382(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] {
        const int32_t a = CurrentAction();
        return a == 382 || a == 383 ? 1 : 0;
    });
}
void SequenceMachine_fn_bIsPlayerInAction382Or383(OBJ_tdst_GameObject* m, int32_t* out) {
    HintManager_fn_bIsPlayerInAction382(m, out);
}
// Gives 0 only for a life above 0 and below the maximum: 40 of 100 gives 0, while 100 of 100, 0 of
// 100 and a missing hero give 1.
void HintManager_fn_bIsPlayerUnhurt(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] {
        const int32_t life = HeroInt(Tarvo_mi_Life);
        return life > 0 && life < HeroInt(Tarvo_mi_LifeMax) ? 0 : 1;
    });
}
// Besides answering whether the weapon is drawn, this ends a fight noted earlier: with the weapon
// away it clears the fight flag, so calling it is not free of effects.
void HintManager_fn_bIsPlayerFlagSet(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [m] {
        if (HeroInt(Tarvo_mb_WeaponDrawn) != 0) return 1;
        if (AI_Instance* self = Self(m); self && Int(self, HintManager_mb_FightBegun) == 1)
            Int(self, HintManager_mb_FightBegun) = 0;
        return 0;
    });
}
void HintManager_fn_iGetPlayerStateA(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return HeroInt(Tarvo_mi_TimeChargeFill); });
}
void HintManager_fn_iGetPlayerStateB(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return HeroInt(Tarvo_mi_TimeUnits); });
}
void HintManager_fn_iGetPlayerStateC(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return HeroInt(Tarvo_mi_MaxTimeCharges); });
}
void HintManager_fn_iGetPlayerStateD(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] { return HeroInt(Tarvo_mi_TimeCharges); });
}
// Gives 1 when the charges are at their maximum and there are two units per charge: with a maximum
// of 3 it takes 3 charges and 6 units. Without a hero the three values read 0 and match too.
void HintManager_fn_bPlayerStatesMatch(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] {
        const int32_t c = HeroInt(Tarvo_mi_MaxTimeCharges);
        return HeroInt(Tarvo_mi_TimeCharges) == c && HeroInt(Tarvo_mi_TimeUnits) == 2 * c ? 1 : 0;
    });
}

void HintManager_fn_bIsInCombat(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [m] {
        AI_Instance* self = Self(m);
        if (!self) return 0;
        int32_t& answer = Int(self, HintManager_mi_CombatAnswer);
        // The director is asked until there is an answer of 0 or 1; further calls in the same
        // frame reuse it. The main track opens the question again by writing -1.
        if (answer == -1) {
            OBJ_tdst_GameObject* director = Obj(kRefDirector);
            int32_t attacked = 0;
            if (director) ActorDirector_fn_bWasTargetAttacked(director, &attacked, AI_EvalFunc_AIMainActorGet_C(0));
            if (attacked == 0) {
                answer = 0;
            } else {
                int32_t enemies = 0;
                // A non-zero attack answer can only have come from an existing director, so the
                // pointer needs no second test.
                ActorDirector_fn_iGetCombatEnemyCount(director, &enemies);
                // Attacked with no enemy counted stays -1: callers take it as
                // a fight.
                if (enemies != 0) {
                    answer = 1;
                    Int(self, HintManager_mb_FightBegun) = 1;
                }
            }
        }
        if (answer == 1) {
            // First frame of a fight: hits and dodges of the previous one must not count.
            if (Int(self, HintManager_mi_LastCombat) != 1) {
                Int(self, HintManager_mi_HitEdges) = 0;
                Int(self, HintManager_mi_DodgeEdges) = 0;
                Int(self, HintManager_mb_HitLast) = 0;
                Int(self, HintManager_mb_DodgeLast) = 0;
            }
            // Counts rises, not frames or single hits. Hit counts of 0, 1, 2, 0, 1 on successive
            // frames add two edges. Dodges, moves 1120 and 1121, are counted the same way.
            const int32_t hit = HeroInt(Tarvo_mi_HitCount) > 0 ? 1 : 0;
            if (hit && !Int(self, HintManager_mb_HitLast)) ++Int(self, HintManager_mi_HitEdges);
            Int(self, HintManager_mb_HitLast) = hit;
            const int32_t dodge = Move() == 1120 || Move() == 1121 ? 1 : 0;
            if (dodge && !Int(self, HintManager_mb_DodgeLast)) ++Int(self, HintManager_mi_DodgeEdges);
            Int(self, HintManager_mb_DodgeLast) = dodge;
        }
        return answer;
    });
}

void HintManager_fn_bIsCombatAlert(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [m] {
        AI_Instance* self = Self(m);
        if (!self) return 0;
        int32_t& answer = Int(self, HintManager_mi_AlertAnswer);
        if (answer == -1) {
            const int32_t combat = Answer(HintManager_fn_bIsInCombat, m);
            // Testing for non-zero lets the undecided -1 pass as a fight. The weapon is asked
            // about only in that case, and the asking may clear the fight flag that the combat
            // test has just set.
            answer = combat != 0 && Answer(HintManager_fn_bIsPlayerFlagSet, m) == 1 ? 1 : 0;
        }
        // The start time is taken on the first frame of an alert and held while it lasts; a frame
        // without alert puts it back to -1.
        if (answer != 1) {
            Float(self, HintManager_mf_AlertStart) = -1.0f;
        } else if (Int(self, HintManager_mi_LastAlert) != 1) {
            Float(self, HintManager_mf_AlertStart) = AI_EvalFunc_TIMEGet_C();
            Float(self, HintManager_mf_AlertLevel) = 5.0f;
        }
        return answer;
    });
}

// Gives 1 when the registry finds a breakable object for the hero's position and line of sight.
// The height limits follow the hero: at a height of 10 they are 9.7 and 10.7.
void HintManager_fn_bIsRegistryObjectAhead(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] {
        OBJ_tdst_GameObject* registry = Obj(kRefRegistry);
        OBJ_tdst_GameObject* player = Obj(kRefPlayer);
        if (!registry || !player) return 0;
        MATH_tdst_Vector pos{}, sight{};
        AI_EvalFunc_OBJPosGet_C(player, &pos);
        AI_EvalFunc_OBJSightGet_C(player, &sight);
        OBJ_tdst_GameObject* found = nullptr;
        // The hero's own search for a breakable object in front of him.
        ObjectRegistry_fn_oFindBest(registry, &found, 38, ObjectRegistry_C_Type_Breakable, &pos, &sight, 3.0f, 0.0f,
                                    pos.z - 0.3f, pos.z + 0.7f);
        return found ? 1 : 0;
    });
}

// Asks the director about the main actor; without a director the answer is 0, and hint 26 is not
// posted.
void HintManager_fn_bIsTimeEffectOwner(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] {
        OBJ_tdst_GameObject* director = Obj(kRefDirector);
        int32_t owner = 0;
        if (director) ActorDirector_fn_bIsTimeEffectOwner(director, &owner, AI_EvalFunc_AIMainActorGet_C(0));
        return owner;
    });
}

// Without a director nothing counts as blocked, so hint 84 cannot start and hint 85, which needs
// it to have been posted, does not follow.
void HintManager_fn_bIsActionBlocked(OBJ_tdst_GameObject* m, int32_t* out) {
    Predicate(m, out, [] {
        OBJ_tdst_GameObject* director = Obj(kRefDirector);
        int32_t blocked = 0;
        if (director) ActorDirector_fn_bIsActionBlocked(director, &blocked);
        return blocked;
    });
}
