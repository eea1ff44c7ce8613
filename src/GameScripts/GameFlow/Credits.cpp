/*
 * Scrolls the credits as a fixed set of 2D text entries on one object. Init binds the text file,
 * Start silences and freezes the rest of the game, and Scroll slides the entries a little on each
 * run. When they have moved by one line, Scroll calls ScrollStep, which moves every text up one
 * entry and lets the next one in at the bottom. The two share the line counter, the time of the
 * last step and the end flag; ScrollStep also ends the show, undoing the freeze and restarting at
 * the front-end map.
 */
#include "GameScripts/GameFlow/Credits.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/GameFlow/FrontEnd.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text2d.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"

namespace {

using aivars::Float;
using aivars::Int;
using T = AI_LayoutType;

// The last step time starts at -1, which Scroll reads as no step taken yet.
const AI_tdst_LayoutVar kVars[] = {
    {"mf_LastStep", Credits_mf_LastStep, T::Float, 0, 0, {0, {-1.0f, 0.0f, 0.0f}}},
    {"mi_Counter", Credits_mi_Counter, T::Int},
    {"mb_End", Credits_mb_End, T::Int},
    {"mt_Texts", Credits_mt_Texts, T::Text, 0, 0, {int32_t(Credits_C_TextFile), {0.0f, 0.0f, 0.0f}}},
};

// Must follow the order of kRefs, which the assertion below does not check beyond the count.
enum RefId : int { kRefGameState, kRefGlobal, kRefInterface, kRefManager, kRefCamera, kRefStep, kRefCount };
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, 0x4E000254u},
    {AI_REF_GameObject, Menus_C_ObjectKey},
    {AI_REF_GameObject, 0x0E00027Fu},
    {AI_REF_GameObject, 0xCC000403u},
    {AI_REF_Function, Credits_C_Key_fn_ScrollStep},
};
static_assert(sizeof kRefs / sizeof kRefs[0] == kRefCount);
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

void Refresh() { AI_ProcedureRefresh(g_cache, g_stamp); }
OBJ_tdst_GameObject* Object(RefId r) { return AI_pst_LiveObject(g_cache.aul_Values[r]); }
// May give null, so callers test the pointer before they write.
int32_t* Word(int32_t offset) { return CAM_pi_GameStateWord(g_cache.aul_Values[kRefGameState], offset); }

AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(self, Credits_C_BufferSize) ? self : nullptr;
}
AI_TextRef& Texts(AI_Instance* self) { return aivars::Var<AI_TextRef>(self, Credits_mt_Texts); }

constexpr int32_t kCreditsEffect = 500;
constexpr uint32_t kTitleColour = 0xFF22587Eu;
constexpr uint32_t kLineColour = 0xFF5F7078u;
// Shown on lines without a text.
constexpr const char* kBlankLine = "";

}  // namespace

const AI_tdst_ModelLayout Credits_gst_Layout = {"Credits", 0, Credits_C_BufferSize, kVars};

int32_t Credits_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // Points at entry 0 of the file; ScrollStep adds the line number to this index to reach a
    // text.
    AI_TEXTRefMake(Credits_C_TextFile, 0, &Texts(self));
    const int32_t effect = AI_EvalFunc_GFXCreate_C(me, 17, kCreditsEffect);
    AI_EvalFunc_GFXFlagsSet_C(me, effect, 0, 1);
    return AI_C_CodeCompiledEnd;
}

// The order matters in two places: this object is woken after the sweep that puts all objects to
// sleep, and the music starts after the sound families are stopped.
int32_t Credits_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    if (OBJ_tdst_GameObject* manager = Object(kRefManager)) GameInterfaceManager_fn_Deactivate(manager);
    if (OBJ_tdst_GameObject* ui = Object(kRefInterface)) {
        AI_Message msg{};
        msg.pst_Sender = me;
        msg.i_Type = 111;
        AI_EvalFunc_MSGSend_C(ui, &msg);
    }
    if (OBJ_tdst_GameObject* camera = Object(kRefCamera)) {
        AI_EvalFunc_OBJDeactivate_C(camera);
        AI_EvalFunc_OBJStatusFlagsSet_C(camera, 0x400000, 0);
        const MATH_tdst_Vector away{100000.0f, 100000.0f, 100000.0f};
        AI_EvalFunc_OBJPosSet_C(camera, &away);
    }
    AI_EvalFunc_TIMEPause_C();
    AI_EvalFunc_WORObjectsDeactivate_C(0, 0xFFFFFFFFu);
    // The sweep above takes in this object too, and without this call its own tracks would not go
    // on to scroll.
    AI_EvalFunc_OBJReactivate_C(me);
    RUXA_StopFamily(1);
    RUXA_StopFamily(2);
    RUXA_StopFamily(0);
    // Plays in family 0, which was stopped just above; started any earlier, the music would be cut
    // off.
    AI_EvalFunc_SNDEventPlay_C(me, 0, AI_SoundEvent(Credits_C_Music));
    return AI_C_CodeCompiledEnd;
}

int32_t Credits_fn_ScrollStep() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const AI_TextRef& r = Texts(self);
    const int32_t n = AI_TEXTExists(r.ul_Key, r.ul_Index);
    const int32_t c = Int(self, Credits_mi_Counter);
    for (int32_t i = 0; i < Credits_C_Lines; ++i) {
        // Maps an entry to a text. At counter 0 every entry is negative and blank; at 1 the bottom
        // entry shows text 0, and at 2 that text stands one entry higher. Indices past the end are
        // blank as well, so the list runs out at the top.
        const int32_t d = i + c - Credits_C_Lines;
        if (d < 0 || d >= n) {
            TXO_SetEntryText(me, i, kBlankLine);
            continue;
        }
        const char* text = AI_TEXTGet(r.ul_Key, r.ul_Index + uint32_t(d));
        TXO_SetEntryText(me, i, text ? text : "");
        // A text after an empty one heads a section.
        const char* before = d > 0 ? AI_TEXTGet(r.ul_Key, r.ul_Index + uint32_t(d - 1)) : nullptr;
        // The very first text has nothing before it and so takes the plain line colour.
        const bool heading = d > 0 && before && before[0] == '\0';
        AI_EvalFunc_TEXT2DColorSet_C(me, i, 0, -1, heading ? kTitleColour : kLineColour);
        TXO_SetCharsSize(me, i, 0, -1, -0.8f, 1.0f);
        AI_EvalFunc_TEXT2DFlagsSet_C(me, i, 5);
    }
    const int32_t counter = c + 1;
    Int(self, Credits_mi_Counter) = counter;
    // The counter grows by one a step, so equality holds once and the end music starts a single
    // time.
    if (counter == n) AI_EvalFunc_SNDEventPlay_C(me, 0, AI_SoundEvent(Credits_C_EndMusic));
    // Keeps stepping past the end so that the last texts can move up: with 100 texts it stops when
    // the counter reaches 112. The end flag is looked at only here, once a step.
    if (counter - 11 > n || Int(self, Credits_mb_End) != 0) {
        if (int32_t* w = Word(GameState_mi_QuitToMenu)) *w = 0;
        if (int32_t* w = Word(GameState_mi_CreditsFromShell)) *w = 0;
        if (int32_t* w = Word(GameState_mi_StartUpState)) *w &= ~0x10000000;
        // Undoes the sweep and the pause made by Start before the restart is asked for.
        AI_EvalFunc_WORObjectsActivate_C(0, 0xFFFFFFFFu);
        AI_EvalFunc_TIMEResume_C();
        if (OBJ_tdst_GameObject* global = Object(kRefGlobal)) Global_fn_RestartAtMap(global, FrontEnd_C_Map);
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    // Scroll measures its progress from this moment, so a new line begins with the step.
    Float(self, Credits_mf_LastStep) = AI_EvalFunc_TIMEGet_C();
    return AI_C_CodeCompiledEnd;
}

int32_t Credits_trk_Scroll() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // Anything from 1 up forces a step, so the first run fills the entries without waiting.
    float p = 10.0f;
    if (!(Float(self, Credits_mf_LastStep) < 0.0f)) {
        // Progress through one line, at two lines a second: 0.25 seconds after a step gives 0.5. A
        // clock that has gone back is held at 0.
        p = 2.0f * (AI_EvalFunc_TIMEGet_C() - Float(self, Credits_mf_LastStep));
        if (p < 0.0f) p = 0.0f;
    }
    if (AI_EvalFunc_INOButtonJustPressed_C(0, 0) || AI_EvalFunc_INOButtonJustPressed_C(0, 9)) {
        // Only marks the wish to leave; ScrollStep acts on it at the next step, up to half a
        // second later.
        Int(self, Credits_mb_End) = 1;
    }
    if (p >= 1.0f) {
        // Runs the step through its function reference when that resolves and calls it directly
        // otherwise. A code other than the end code is passed straight up, before any entry is
        // moved.
        AI_Function* step = CAM_pst_FunctionRef(g_cache.aul_Values[kRefStep], Credits_C_Key_fn_ScrollStep);
        const int32_t code = step ? AI_EvalFunc_AIExecute_C(step) : Credits_fn_ScrollStep();
        if (code != AI_C_CodeCompiledEnd) return code;
        p = 0.0f;
    }
    // Goes from 0.15 at progress 0 to 0.10 at 1, exactly the spacing of 0.05 between entries. A
    // text at the end of one line's travel therefore lands on the same height after moving up an
    // entry, and the step does not show.
    const float y0 = 0.125f - (p - 0.5f) * 0.05f;
    for (int32_t i = 0; i < Credits_C_Lines; ++i) {
        // Height above the top edge in lines, used to fade four entries at either end. Entry 0
        // goes from alpha 63 towards 0, and entry 15 from 0 towards 63. Progress must stay within
        // 0 to 1 here, or the value would turn negative before the unsigned cast.
        const float rise = 1.0f - p + float(i);
        if (i < 4) AI_EvalFunc_TEXT2DAlphaSet_C(me, i, 0, -1, uint32_t(int32_t(rise * 255.0f / 4.0f)));
        else if (i >= 12) AI_EvalFunc_TEXT2DAlphaSet_C(me, i, 0, -1, uint32_t(int32_t((16.0f - rise) * 255.0f / 4.0f)));
        const MATH_tdst_Vector at{0.5f, y0 + 0.05f * float(i), 0.2f};
        AI_EvalFunc_TEXT2DPosSet_C(me, i, &at);
    }
    if (Int(self, Credits_mi_Counter) == 0) {
        if (OBJ_tdst_GameObject* manager = Object(kRefManager)) GameInterfaceManager_fn_Deactivate(manager);
    }
    return AI_C_CodeCompiledEnd;
}
