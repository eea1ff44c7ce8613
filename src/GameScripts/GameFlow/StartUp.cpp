/*
 * Brings the game from start-up to the title scene and turns the saved options word into settings.
 * One track builds the five message box menus with the page helpers; a chain of others waits for
 * storage, looks at the profiles, plays the movies and requests the title map, each handing over
 * by changing the current track. The page helpers share a cursor in the start-up object's block
 * (text slot, position, toggle count, last visual), so a page is built by PageCreate, then its
 * items, then PageLinkToggles, one page at a time. The Apply functions read the options word in
 * the game state, which therefore has to be stored before they are called.
 */
#include "GameScripts/GameFlow/StartUp.h"

#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/GameFlow/FrontEnd.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/MenusOptions.h"
#include "GameScripts/GameFlow/StartUpLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Platform/Kernel/VirtualMemory.h"

// PlayMovies uses these by index: the first three are the logos, the last is the introduction.
const char* const StartUp_gasz_Movies[4] = {"Studio.int", "Publisher.int", "Engine.int", "Intro.int"};

namespace {

using aivars::Float;
using aivars::Int;

enum RefId : int {
    kRefGameState,
    kRefBoxOwner,
    kRefWaitStorage,
    kRefCheckSaveState,
    kRefCheckProfile,
    kRefPlayMovies,
    kRefCount
};
// Same order as RefId, because both the resolved values and the keys are looked up by its
// constants.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, Menus_C_BoxOwnerKey},
    {AI_REF_Function, StartUp_C_Key_trk_WaitStorage},
    {AI_REF_Function, StartUp_C_Key_trk_CheckSaveState},
    {AI_REF_Function, StartUp_C_Key_trk_CheckProfile},
    {AI_REF_Function, StartUp_C_Key_trk_PlayMovies},
};
// Catches a missing or extra entry at compile time, but not two entries in the wrong order.
static_assert(sizeof kRefs / sizeof kRefs[0] == kRefCount);
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

void Refresh() { AI_ProcedureRefresh(g_cache, g_stamp); }
OBJ_tdst_GameObject* Object(RefId r) { return AI_pst_LiveObject(g_cache.aul_Values[r]); }
// Passes the original key along with the resolved value; the result can be null, which callers
// test before use.
AI_Function* Function(RefId r) { return CAM_pst_FunctionRef(g_cache.aul_Values[r], kRefs[r].ul_Key); }

// Returns null for a null object and for one whose block is not of the start-up size, so callers
// need just one test before touching a variable.
AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(self, StartUp_C_BufferSize) ? self : nullptr;
}
int32_t* Word(int32_t offset) { return CAM_pi_GameStateWord(g_cache.aul_Values[kRefGameState], offset); }
// A missing game state reads as 0 and Set then drops its write. Options() is 0 in that case, which
// the Apply functions take as a real options word.
int32_t Get(int32_t offset) {
    const int32_t* w = Word(offset);
    return w ? *w : 0;
}
void Set(int32_t offset, int32_t v) {
    if (int32_t* w = Word(offset)) *w = v;
}
int32_t Options() { return Get(GameState_mi_Options); }

AI_TextRef& Texts(AI_Instance* self) { return aivars::Var<AI_TextRef>(self, StartUp_mt_Texts); }
MATH_tdst_Vector& Position(AI_Instance* self) { return aivars::Vec(self, StartUp_mv_TextPosition); }
// The first argument after the block is a byte offset and i counts words: element 3 lies 12 bytes
// after the first.
int32_t& Elem(AI_Instance* self, int32_t first, int32_t i) { return Int(self, first + 4 * i); }
uint32_t Owner(OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }

constexpr uint32_t kLineColour = 0xFF5F7078u;
constexpr uint32_t kItemColour = 0x80000000u;
// Both limits guard storage shared by a page's lines and items: text slots run from 0 to 63,
// toggles from 0 to 9.
constexpr int32_t kTextSlots = 64;
constexpr int32_t kMaxToggles = 10;
constexpr int32_t kBoxBackdrop = 11;
constexpr int32_t kBoxEffect = 10;
constexpr int32_t kBlackScreen = 1023;

// Makes one list out of two actions and links each given condition to it. The actions are created
// by the caller before this test for the manager runs, so a caller that uses the manager for them
// must check it first.
int32_t ListOn(OBJ_tdst_GameObject* owner, int32_t a, int32_t b, std::initializer_list<int32_t> conditions) {
    ScriptMenuManager* m = g_pScriptMenuManager;
    if (!m) return -1;
    const int32_t list = m->CreateActionList(Owner(owner), a, b);
    for (int32_t c : conditions) AI_EvalFunc_SEQElemLinkB_C(list, c);
    return list;
}

void Change(RefId r) {
    // If the function does not resolve, the current track simply stays and the change can be tried
    // again on its next run.
    if (AI_Function* f = Function(r)) AI_EvalFunc_AITrackCurChange_C(f);
}

// The platform's restart request: this platform never makes one.
int32_t RestartState() { return 0; }

}  // namespace

// ------------------------------------------------------------------ options
void StartUp_fn_SetGlobalStrings(OBJ_tdst_GameObject* me) {
    AI_Instance* self = Self(me);
    if (!self) return;
    // The reference must have been made by StartUp_trk_BuildMessageBoxes before this runs. Strings
    // 0 to 6 are seven consecutive texts starting at its index.
    const AI_TextRef& r = Texts(self);
    for (int32_t i = 0; i < 7; ++i) {
        const char* t = AI_TEXTGet(r.ul_Key, r.ul_Index + uint32_t(i));
        // A missing text is set as an empty string, so the one from the previous language does not
        // remain.
        TXO_SetGlobalString(i, t ? t : "");
    }
}

void StartUp_fn_ApplyVolumes(OBJ_tdst_GameObject* me) {
    Refresh();
    // Each volume is a 4-bit field, from bit 24 down. An options word of 0x05A70000 gives 5 for
    // channel 0, 10 for channel 1 and 7 for channel 2. The word is made unsigned so that the
    // shifts bring in zeros.
    const uint32_t w = uint32_t(Options());
    int32_t ok = 0;
    Menus_fn_SetVolumeLevel(me, &ok, 0, int32_t((w >> 24) & 0xFu));
    Menus_fn_SetVolumeLevel(me, &ok, 1, int32_t((w >> 20) & 0xFu));
    Menus_fn_SetVolumeLevel(me, &ok, 2, int32_t((w >> 16) & 0xFu));
}

void StartUp_fn_ApplyCameraOptions(OBJ_tdst_GameObject*) {
    Refresh();
    const int32_t w = Options();
    // The masked bit is stored as it is, so a set inversion reads 4 or 8 rather than 1 and must be
    // tested against zero. An options word of 6 gives look inversion 4, navigation inversion 0 and
    // level 2.
    Set(GameState_mb_LookInversion, w & 4);
    Set(GameState_mb_NavInversion, w & 8);
    int32_t level = w & 3;
    if (level < 0 || level > 3) {
        AI_DiagError("Camera insert frequency out of range");
        level = level < 0 ? 0 : 3;
    }
    Set(GameState_mi_CameraLevel, level);
}

void StartUp_fn_ApplyPadSetting(OBJ_tdst_GameObject*) {
    Refresh();
    // Hands over 0 or 0x100, not 0 or 1.
    AI_EvalFunc_INOScriptPadValueSet_C(Options() & 0x100);
}

void StartUp_fn_ApplyTutorials(OBJ_tdst_GameObject*) {
    Refresh();
    // The bit means off: an options word of 0 leaves the tutorials on.
    Set(GameState_mb_TutorialsOn, (Options() & 0x200) == 0 ? 1 : 0);
}

void StartUp_fn_ApplyLanguage(OBJ_tdst_GameObject* me) {
    Refresh();
    // Bits 4 to 7 hold the language, so 0x30 selects language 3.
    const int32_t language = int32_t((uint32_t(Options()) >> 4) & 0xFu);
    if (language >= TEXT_GetLanguageCount()) {
        AI_DiagError("Language not valid");
        // A number past the available languages keeps the current language and its strings as they
        // are.
        return;
    }
    TEXT_SetLanguage(language);
    // The strings are fetched by the current language, so they have to be read again after the
    // switch and not before it.
    StartUp_fn_SetGlobalStrings(me);
}

void StartUp_fn_ApplyAllOptions(OBJ_tdst_GameObject* me) {
    // One context on the given object covers all five steps, which depend on the options word and
    // not on each other's results.
    AI_ProcedureContext context(me);
    StartUp_fn_ApplyVolumes(me);
    StartUp_fn_ApplyCameraOptions(me);
    StartUp_fn_ApplyPadSetting(me);
    StartUp_fn_ApplyTutorials(me);
    StartUp_fn_ApplyLanguage(me);
}

// ------------------------------------------------------------------ page building
void StartUp_fn_PageCreate(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner, int32_t first_slot,
                           float x, float y, float spacing) {
    // The result is -1 until the page is complete, so a caller that gets -1 knows that no page was
    // made.
    AI_ProcedureContext context(me);
    *out = -1;
    AI_Instance* self = Self(me);
    ScriptMenuManager* m = g_pScriptMenuManager;
    if (!self || !m) return;
    const uint32_t o = Owner(owner);
    // A reference into the block, so the increment at the end is what the next added line sees as
    // its slot.
    int32_t& slot = Int(self, StartUp_mi_TextSlot);
    slot = first_slot;
    // The toggles of the previous page are forgotten here, which is why a page must be linked with
    // PageLinkToggles before the next one is created.
    Int(self, StartUp_mi_ToggleCount) = 0;
    Position(self) = {x, y, 0.0f};
    aivars::Vec(self, StartUp_mv_TextOffset) = {-1.0f, 0.0f, 0.0f};
    Float(self, StartUp_mf_Spacing) = spacing;
    Int(self, StartUp_mi_TextFlags) = 0x805;
    const int32_t menu = AI_EvalFunc_SEQSlotCreateA_C(owner, "");
    Int(self, StartUp_mi_Page) = menu;
    const int32_t item = m->CreateItem(o);
    AI_EvalFunc_SEQLinkAdd_C(menu, item, 1, 0);
    const int32_t visual = m->CreateVisual(o);
    AI_EvalFunc_SEQElemSetE_C(item, visual);
    const MATH_tdst_Vector offset{-0.8f, 0.0f, 0.0f};
    // This is the page's title line; it takes first_slot itself.
    AI_EvalFunc_SEQVisualEffectAdd_C(owner, visual, "", slot, -1, 9, int32_t(kLineColour), int32_t(kLineColour),
                                     &Position(self), &offset);
    // The page only names these two objects by number. BuildMessageBoxes creates them on the same
    // owner before it makes any page.
    AI_EvalFunc_SEQVisualObjectAdd_C(visual, kBoxBackdrop);
    AI_EvalFunc_SEQVisualObjectAdd_C(visual, kBoxEffect);
    Int(self, StartUp_mi_LastVisual) = visual;
    // Two fades over the same range in opposite directions, attached to the page under link kinds
    // 3 and 0.
    AI_EvalFunc_SEQLinkAddSub_C(menu, m->CreateFade(o, 0, 255, 0, 0.1f, 0.0f, 0.0f), 3);
    AI_EvalFunc_SEQLinkAddSub_C(menu, m->CreateFade(o, 0, 0, 255, 0.1f, 0.05f, 0.0f), 0);
    // Moves the cursor below the title. With y at 0.45 the first item lands at 0.55, and each
    // toggle adds the spacing after that.
    Position(self).y += 0.1f;
    ++slot;
    *out = menu;
}

void StartUp_fn_PageAddFadableItem(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner, int32_t list) {
    AI_ProcedureContext context(me);
    *out = -1;
    AI_Instance* self = Self(me);
    ScriptMenuManager* m = g_pScriptMenuManager;
    if (!self) return;
    // The cursor is shared with PageCreate and the message box track, so a line added anywhere
    // moves it for all of them.
    int32_t& slot = Int(self, StartUp_mi_TextSlot);
    // A page's 2D text has 64 lines: a line past them is reported and left out.
    if (slot >= kTextSlots) AI_DiagError("Menus fn_PageAddFadableItem: Index of string too high");
    // This test follows the slot report, so too high a slot is reported even when there is no menu
    // manager.
    if (!m) return;
    const uint32_t o = Owner(owner);
    const int32_t item = m->CreateItem(o);
    AI_EvalFunc_SEQLinkAdd_C(Int(self, StartUp_mi_Page), item, list, 0);
    AI_EvalFunc_SEQElemLinkC2_C(item, m->CreateFade(o, 1, 0, 255, 0.15f, 0.0f, 0.0f), 4);
    AI_EvalFunc_SEQElemLinkC2_C(item, m->CreateFade(o, 1, 255, 0, 0.15f, 0.0f, 0.0f), 5);
    const int32_t visual = m->CreateVisual(o);
    // Past the last slot the item is still created, with its fades and an empty visual, and only
    // the text is left out.
    if (slot < kTextSlots) {
        const MATH_tdst_Vector offset = aivars::Vec(self, StartUp_mv_TextOffset);
        AI_EvalFunc_SEQVisualEffectAdd_C(owner, visual, "", slot, -1, Int(self, StartUp_mi_TextFlags),
                                         int32_t(kItemColour), int32_t(kLineColour), &Position(self), &offset);
    }
    AI_EvalFunc_SEQElemSetE_C(item, visual);
    // Overwrites the title's visual left here by PageCreate; a caller that needs the title must
    // copy it before adding items.
    Int(self, StartUp_mi_LastVisual) = visual;
    Int(self, StartUp_mi_LastItem) = item;
    // The slot moves on, but the vertical position does not: lines added directly through this
    // function share one position unless the caller moves it.
    ++slot;
    *out = item;
}

void StartUp_fn_PageAddTogglableItem(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner) {
    AI_ProcedureContext context(me);
    *out = -1;
    AI_Instance* self = Self(me);
    if (!self) return;
    int32_t& count = Int(self, StartUp_mi_ToggleCount);
    // Decided before the item is made, because the item is created either way and only its place
    // in the ring depends on room.
    const bool room = count < kMaxToggles;
    if (!room) AI_DiagError("Menus fn_PageAddTogglableItem: Too much items used in page");
    StartUp_fn_PageAddFadableItem(me, out, owner, 0);
    // The ring keeps ten items: an eleventh is a line of the page, not a toggle.
    if (!room) return;
    Elem(self, StartUp_ai_Toggles, count) = *out;
    // Skipped for an item without room, so the next line would be placed at the same height.
    Position(self).y += Float(self, StartUp_mf_Spacing);
    ++count;
}

void StartUp_fn_PageLinkToggles(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* owner) {
    AI_ProcedureContext context(me);
    AI_Instance* self = Self(me);
    ScriptMenuManager* m = g_pScriptMenuManager;
    if (!self || !m) return;
    const int32_t n = Int(self, StartUp_mi_ToggleCount);
    const uint32_t o = Owner(owner);
    const int32_t sound = Int(self, StartUp_mi_MoveSound);
    // A single item has nowhere to move the focus, so no links are made for it.
    if (n > 1) {
        for (int32_t i = 0; i < n; ++i) {
            // Each pass ties one neighbouring pair both ways: up on c focuses b, down on b focuses
            // c. With three items the last pass has b = 2 and c = 0, so the modulo closes the ring
            // and up on the top item goes to the bottom one.
            const int32_t b = Elem(self, StartUp_ai_Toggles, i);
            const int32_t c = Elem(self, StartUp_ai_Toggles, (i + 1) % n);
            AI_EvalFunc_SEQElemLinkC_C(c, ListOn(owner, m->CreateFocusAction(o, b), sound,
                                                 {Int(self, StartUp_mi_UpButton), Int(self, StartUp_mi_UpStick)}));
            AI_EvalFunc_SEQElemLinkC_C(b, ListOn(owner, m->CreateFocusAction(o, c), sound,
                                                 {Int(self, StartUp_mi_DownButton), Int(self, StartUp_mi_DownStick)}));
        }
    }
    Int(self, StartUp_mi_TitleStyle) = 4;
}

// Joins the caller's action and the select sound in one list under the select condition and links
// it to the item. That condition and sound are stored by BuildMessageBoxes, so they must exist
// before this is called.
void StartUp_fn_ItemAddSelectAction(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner,
                                    int32_t action, int32_t item) {
    AI_ProcedureContext context(me);
    *out = -1;
    AI_Instance* self = Self(me);
    if (!self) return;
    *out = ListOn(owner, action, Int(self, StartUp_mi_SelectSound), {Int(self, StartUp_mi_SelectCondition)});
    AI_EvalFunc_SEQElemLinkC_C(item, *out);
}

// ------------------------------------------------------------------ tracks
int32_t StartUp_trk_BuildMessageBoxes() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    OBJ_tdst_GameObject* owner = Object(kRefBoxOwner);
    ScriptMenuManager* m = g_pScriptMenuManager;
    if (!self || !owner) return AI_C_CodeCompiledEnd;
    // Purged before anything is created, since the conditions, sounds and pages below all belong
    // to this same owner.
    AI_EvalFunc_SEQPurge_C(owner);
    // Select, button 3, then up, down, right and left as a button and a stick
    // direction each, the pause and cancel buttons.
    int32_t* conditions = &Int(self, StartUp_mi_SelectCondition);
    // The twelve results go into consecutive words starting at the select condition, and the page
    // helpers read them back by their own names. The variables must therefore stay adjacent and in
    // this order in the layout.
    conditions[0] = AI_EvalFunc_SEQSlotCreateB_C(owner, 0, 0);
    conditions[1] = AI_EvalFunc_SEQSlotCreateB_C(owner, 0, 3);
    const int32_t buttons[] = {12, 14, 15, 13};
    for (int32_t d = 0; d < 4; ++d) {
        // Direction d fills words 2 + 2d and 3 + 2d: up uses 2 and 3, left uses 8 and 9.
        conditions[2 + 2 * d] = AI_EvalFunc_SEQSlotCreateB_C(owner, 0, buttons[d]);
        conditions[3 + 2 * d] = AI_EvalFunc_SEQSlotCreateC_C(owner, 0, 0, d);
    }
    conditions[10] = AI_EvalFunc_SEQSlotCreateB_C(owner, 0, 9);
    conditions[11] = AI_EvalFunc_SEQSlotCreateB_C(owner, 0, 1);
    // The conditions above need no menu manager, so they are made even without one; everything
    // from here on calls it.
    if (!m) return AI_C_CodeCompiledEnd;
    Int(self, StartUp_mi_MoveSound) = m->CreatePlaySoundAction(Owner(owner), 2, 0xF00E0006u);
    Int(self, StartUp_mi_SelectSound) = m->CreatePlaySoundAction(Owner(owner), 2, 0xF00E0005u);
    // Has to come before SetGlobalStrings and before the pages, which all take their text from
    // this reference.
    AI_TEXTRefMake(0x0B00461Du, 0, &Texts(self));
    StartUp_fn_SetGlobalStrings(me);

    // Made before the pages, which attach this object and the effect below by the same two
    // numbers.
    const int32_t backdrop = AI_EvalFunc_GFXCreate_C(owner, 23, kBoxBackdrop);
    AI_EvalFunc_GFXIntParamSet_C(owner, backdrop, 23100, 2);
    AI_EvalFunc_GFXFloatParamSet_C(owner, backdrop, 23000, 0.0f);
    AI_EvalFunc_GFXFloatParamSet_C(owner, backdrop, 23001, 0.0f);
    AI_EvalFunc_GFXIntParamSet_C(owner, backdrop, 23101, -3);
    AI_EvalFunc_GFXFloatParamSet_C(owner, backdrop, 23002, 0.9f);
    AI_EvalFunc_GFXFloatParamSet_C(owner, backdrop, 23003, 0.85f);
    AI_EvalFunc_GFXFlagsSet_C(owner, backdrop, 0, 0);
    const int32_t effect = AI_EvalFunc_GFXCreate_C(owner, 17, kBoxEffect);
    AI_EvalFunc_GFXFlagsSet_C(owner, effect, 0, 0);

    // Box types 0-4: how many choices, and whether they answer.
    constexpr int32_t kItems[] = {1, 1, 2, 3, 1};
    // One run of text slots serves all five pages. Type 0 uses slots 4 and 5, type 1 uses 6 to 8,
    // type 2 uses 9 to 12, type 3 uses 13 to 17 and type 4 uses 18 and 19, well under the limit of
    // 64.
    int32_t slot = 4;
    for (int32_t type = 0; type < 5; ++type) {
        int32_t page = -1;
        StartUp_fn_PageCreate(me, &page, owner, slot, 0.5f, 0.45f, 0.066667f);
        // Saved now, because adding the first item replaces the last visual and the title is
        // needed again for the extra line.
        const int32_t title = Int(self, StartUp_mi_LastVisual);
        for (int32_t i = 0; i < kItems[type]; ++i) {
            int32_t item = -1;
            StartUp_fn_PageAddTogglableItem(me, &item, owner);
            // Only these types get select actions. The answers count from 1, so the three items of
            // type 3 answer 1, 2 and 3.
            if (type >= 1 && type <= 3) {
                int32_t list = -1;
                StartUp_fn_ItemAddSelectAction(me, &list, owner, m->CreateSetAnswerAction(Owner(owner), i + 1), item);
            }
        }
        if (type >= 1 && type <= 3) {
            const AI_TextRef& r = Texts(self);
            MATH_tdst_Vector words{};
            // Index 8 lies beyond the seven texts copied into the global strings. The call takes a
            // vector, so the reference's bytes are copied into one unchanged; the assertion makes
            // sure they fit.
            const AI_TextRef line{r.ul_Key, r.ul_Index + 8u};
            static_assert(sizeof line <= sizeof words);
            std::memcpy(&words, &line, sizeof line);
            const MATH_tdst_Vector offset{-0.8f, 0.0f, 0.0f};
            AI_EvalFunc_SEQVisualKeyframeAdd_C(owner, title, &words, Int(self, StartUp_mi_TextSlot), -1, 2,
                                               int32_t(kLineColour), int32_t(kLineColour), &Position(self), &offset);
            // This line was added without the page helpers, so the slot has to be advanced by hand
            // or the next page's title would reuse it.
            ++Int(self, StartUp_mi_TextSlot);
        }
        StartUp_fn_PageLinkToggles(me, owner);
        m->SetMessageBoxMenu(type, page);
        // Read after the extra line so that the next page starts at the first unused slot.
        slot = Int(self, StartUp_mi_TextSlot);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t StartUp_trk_BlackScreen() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // The flag stays set through the movies; the last step of PlayMovies clears it.
    AI_EvalFunc_INOFrameStepFlagSet_C(1);
    // An earlier object with this number is removed first, so the track can run again without
    // leaving two of them.
    AI_EvalFunc_GFXDestroy_C(me, kBlackScreen);
    const int32_t id = AI_EvalFunc_GFXCreate_C(me, 25, kBlackScreen);
    AI_EvalFunc_GFXIntParamSet_C(me, id, 25100, int32_t(0xFF000000u));
    AI_EvalFunc_GFXFloatParamSet_C(me, id, 25000, 0.0f);
    AI_EvalFunc_GFXFloatParamSet_C(me, id, 25002, 0.0f);
    AI_EvalFunc_GFXFloatParamSet_C(me, id, 25001, 10000000.0f);
    return AI_C_CodeCompiledEnd;
}

int32_t StartUp_trk_WaitStorage() {
    Refresh();
    const int32_t state = AI_EvalFunc_SAVSlotStateGet_C(2);
    // In any other state the track stays current and asks again on its next run.
    if (state == 1 || state == 2) Change(kRefCheckSaveState);
    return AI_C_CodeCompiledEnd;
}

int32_t StartUp_trk_CheckSaveState() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const int32_t profiles = AI_EvalFunc_SAVSlotStateGet_C(5);
    const int32_t storage = AI_EvalFunc_SAVSlotStateGet_C(2);
    // The storage is asked again here, as its state may have changed since WaitStorage saw it; the
    // track then stays where it is instead of going back.
    if (storage != 1 && storage != 2) return AI_C_CodeCompiledEnd;
    if (profiles != 0) {
        Change(kRefCheckProfile);
    } else {
        // The movie step is reset before the change because PlayMovies resumes from whatever value
        // it finds. With no profiles there are no options to load, so the profile check is
        // skipped.
        Int(self, StartUp_mi_MovieStep) = 0;
        Change(kRefPlayMovies);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t StartUp_trk_CheckProfile() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const int32_t profiles = AI_EvalFunc_SAVSlotStateGet_C(5);
    const int32_t state = AI_EvalFunc_SAVSlotStateGet_C(1);
    // These two states send the chain back to waiting for storage. State 1 goes on, and any other
    // value leaves this track current to ask again.
    if (state == 2 || state == -1) {
        Change(kRefWaitStorage);
        return AI_C_CodeCompiledEnd;
    }
    if (state != 1) return AI_C_CodeCompiledEnd;
    // The second argument chooses the question: 1 yields the number of entries used as the loop
    // bound, 8 tests whether entry i is to be used, 6 yields its options word. With no profiles
    // the bound is 0 and both loops are skipped.
    const int32_t n = profiles != 0 ? AI_EvalFunc_MSGIsType6Or8_C(0, 1) : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!AI_EvalFunc_MSGIsType6Or8_C(uint32_t(i), 8)) continue;
        // Only the first entry that passes the test supplies the options. They are stored before
        // ApplyAllOptions, which reads them back from the game state.
        Set(GameState_mi_Options, AI_EvalFunc_MSGIsType6Or8_C(uint32_t(i), 6));
        StartUp_fn_ApplyAllOptions(me);
        AI_EvalFunc_MSGIsType6Or8_C(uint32_t(i), 10);
        // The profile box's type word names no box menu (types 0-5 only):
        // no box is opened for it.
        break;
    }
    // Unlike the loop above, this one goes through all usable entries and gathers bits 12 to 15 of
    // their options. Entries with 0x1000 and 0x4000 add 0x5000; bits already set are kept.
    for (int32_t j = 0; j < n; ++j) {
        if (!AI_EvalFunc_MSGIsType6Or8_C(uint32_t(j), 8)) continue;
        Set(GameState_mi_ProfileBits, Get(GameState_mi_ProfileBits) | (AI_EvalFunc_MSGIsType6Or8_C(uint32_t(j), 6) & 0xF000));
    }
    Int(self, StartUp_mi_MovieStep) = 0;
    Change(kRefPlayMovies);
    return AI_C_CodeCompiledEnd;
}

int32_t StartUp_trk_PlayMovies() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // A reference into the block, so the step survives between runs. One run does one step, and
    // the numbers are not in playing order: from 0 the path is 1, 5, 6, 3, 4 and back to 0.
    int32_t& step = Int(self, StartUp_mi_MovieStep);
    auto movie = [](const char* trace, const char* file, int32_t skip) {
        AI_DiagTrace(0, trace);
        AI_EvalFunc_GAMEVideoPlayFile_C(file, skip, 0);
    };
    switch (step) {
    // The first run plays nothing and only moves on to the first logo.
    case 0: step = 1; break;
    case 1: movie("StartUp : first logo", StartUp_gasz_Movies[0], 1); step = 5; break;
    case 5: movie("StartUp : second logo", StartUp_gasz_Movies[1], 1); step = 6; break;
    case 6: movie("StartUp : third logo", StartUp_gasz_Movies[2], 1); step = 3; break;
    case 2: movie("StartUp : notice", "Notice.int", 0); step = 3; break;
    case 3:
        movie("StartUp : introduction", StartUp_gasz_Movies[3], 1);
        // Adds its bit with an OR so that the other start-up bits stay as they are.
        Set(GameState_mi_StartUpState, Get(GameState_mi_StartUpState) | 2);
        step = 4;
        break;
    case 4:
        // Reset so that a later pass through the chain begins with the first step again.
        step = 0;
        // The title scene's map is both the restart target and the map to load.
        Set(GameState_mk_CheckpointMap, FrontEnd_C_Map);
        Set(GameState_mi_StartPoint, -1);
        Set(GameState_mk_MapToLoad, FrontEnd_C_Map);
        // Set after the map and start point, so the change request is complete once the counter is
        // in place.
        Set(GameState_mi_MapChangeCounter, 3);
        AI_EvalFunc_INOFrameStepFlagSet_C(0);
        // Ends the chain: with the current track cleared, the step of 0 set above does not start
        // the movies over.
        AI_EvalFunc_AITrackCurClear_C();
        break;
    // An unexpected step value falls back to 0, and the sequence begins again on the next run.
    default: step = 0; break;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t StartUp_trk_WatchRestart() {
    Refresh();
    if (RestartState() == 3) Change(kRefWaitStorage);
    return AI_C_CodeCompiledEnd;
}
