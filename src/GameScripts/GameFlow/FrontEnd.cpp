/*
 * Builds the title screen's menus and sets its scene. trk_InitTables resets the global script
 * state and fills the map tables, trk_BuildPages makes the save-slot, cinematics, black and map
 * pages, and trk_BuildMainMenu makes the remaining pages and ties the items to actions. They must
 * run in that order, since each uses texts, tables or page ids stored by the one before. Selected
 * items either open a page or send this object a message of type 50, for the track that
 * trk_BuildMainMenu starts at its end. The interface object's variables serve as a shared cursor
 * for text position, slot and flags, so the order of calls decides the layout.
 */
#include "GameScripts/GameFlow/FrontEnd.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/GameFlow/FrontEndShared.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "GameScripts/GameFlow/MenusOptions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXoverlay.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace frontend {
namespace {

// The rows are indexed by RefId, both here and in the cached values, so their order has to match
// that enum.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, 0x4E000254u},
    {AI_REF_GameObject, Menus_C_ObjectKey},
    {AI_REF_GameObject, 0xCC000403u},
    {AI_REF_GameObject, 0x0E00027Fu},
    {AI_REF_Function, FrontEnd_C_Key_trk_Messages},
    {AI_REF_Function, FrontEnd_C_Key_trk_FadeIn},
    {AI_REF_Function, FrontEnd_C_Key_trk_WatchIdle},
    {AI_REF_Function, FrontEnd_C_Key_trk_RefreshSaveSlots},
    {AI_REF_Function, FrontEnd_C_Key_trk_WaitLoad},
};
// Catches a row too many or too few, but not two rows that changed places.
static_assert(sizeof kRefs / sizeof kRefs[0] == kRefCount);
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

}  // namespace

void Refresh() { AI_ProcedureRefresh(g_cache, g_stamp); }
OBJ_tdst_GameObject* Object(RefId r) { return AI_pst_LiveObject(g_cache.aul_Values[r]); }
// Passes the key along with the cached value, so r has to name a function row of kRefs.
AI_Function* Function(RefId r) { return CAM_pst_FunctionRef(g_cache.aul_Values[r], kRefs[r].ul_Key); }

// Null for a null object or one whose variable block doesn't have the front end's size; offsets
// may be used only after that test.
AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(self, FrontEnd_C_BufferSize) ? self : nullptr;
}

// The variables of the interface object, which hold the layout cursor and the ids of conditions,
// sounds and shared pages; null when the object isn't live or has no such block.
AI_Instance* Interface() {
    OBJ_tdst_GameObject* m = Object(kRefInterface);
    AI_Instance* self = m ? AI_pst_GetInstance(m) : nullptr;
    return AI_b_InstanceHasBlock(self, Menus_C_BufferSize) ? self : nullptr;
}

// Can give null, so callers test the pointer before reading or writing the word.
int32_t* GameStateWord(int32_t offset) { return CAM_pi_GameStateWord(g_cache.aul_Values[kRefGameState], offset); }

}  // namespace frontend

using namespace frontend;

namespace {

constexpr uint32_t kItemColour = 0x80000000u;
constexpr uint32_t kLineColour = 0xFF5F7078u;
constexpr uint32_t kGreyColour = 0xC02F383Cu;
constexpr int32_t kBlackFade = 1023;
constexpr int32_t kSlotArrows = 82;
constexpr int32_t kSlotFrame = 81;
constexpr int32_t kTextSlots = 62;
// Two columns of kRows: the page builder computes a map's index as page start + 15 * column + row,
// so the three numbers belong together.
constexpr int32_t kMapsPerPage = 30;
constexpr int32_t kRows = 15;

// The local data of the table's start-up function: the names the table's
// entries point at, each at its own offset. Entries without a map point at
// an empty name.
struct MapEntry {
    // name is a byte offset into MapNames, not an index; map and start are keys, with -1 for none.
    int32_t name, map, start;
};
constexpr MapEntry kKnownMaps[] = {
    {0, 0x2200B526, 0x2200B794},
    {12, 0x2200B528, 0x2200CB57},
    {2278, 0x0F004E2C, 0x0F004E87},
    {2298, 0x2B0066FB, 0x2B0068CF},
    {2313, 0x0B00A848, -1},
};
// Pairs with kKnownMaps by position: the third entry, with its name at 2278, goes to table index
// 123. Both arrays need the same length.
constexpr int32_t kKnownIndex[] = {0, 1, 123, 124, 125};
constexpr int32_t kEmptyName = 2330;

const std::string& MapNames() {
    static const std::string data = [] {
        // The zero bytes the string is filled with end every name, as put writes none of its own.
        // A name must stay short enough to leave one before the next offset: "Lighthouse stairs"
        // has 17 characters and ends at 2295, ahead of 2298. Offset 2330 is the last byte and
        // remains zero, which makes it the empty name.
        std::string d(kEmptyName + 1, '\0');
        auto put = [&d](int32_t at, const char* name) { d.replace(size_t(at), std::char_traits<char>::length(name), name); };
        put(0, "Sea wall");
        put(12, "Lower town");
        put(2278, "Lighthouse stairs");
        put(2298, "Cliff caves");
        put(2313, "Credits");
        return d;
    }();
    return data;
}

void BlackFade(OBJ_tdst_GameObject* me, float out, float hold) {
    // Removes the fade of an earlier call first, so that calling twice replaces the cover instead
    // of stacking a second one under the same id.
    AI_EvalFunc_GFXDestroy_C(me, kBlackFade);
    const int32_t id = AI_EvalFunc_GFXCreate_C(me, 25, kBlackFade);
    AI_EvalFunc_GFXIntParamSet_C(me, id, 25100, int32_t(0xFF000000u));
    AI_EvalFunc_GFXFloatParamSet_C(me, id, 25000, 0.0f);
    AI_EvalFunc_GFXFloatParamSet_C(me, id, 25002, out);
    AI_EvalFunc_GFXFloatParamSet_C(me, id, 25001, hold);
}

uint32_t Owner(OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }

// Makes one list of two actions, in the calls here mostly a menu action and a sound or focus move,
// and links each condition that may trigger it. Gives -1 without a menu manager, the value the
// helpers here use for no element.
int32_t ListOn(OBJ_tdst_GameObject* owner, int32_t a, int32_t b, std::initializer_list<int32_t> conditions) {
    ScriptMenuManager* m = g_pScriptMenuManager;
    if (!m) return -1;
    const int32_t list = m->CreateActionList(Owner(owner), a, b);
    for (int32_t c : conditions) AI_EvalFunc_SEQElemLinkB_C(list, c);
    return list;
}

// Makes an action that sends a message from this object when its item is used; the id tells the
// receiver what was chosen and the parameter carries an index, a page or a direction.
int32_t SendAction(OBJ_tdst_GameObject* me, int32_t id, int32_t param) {
    ScriptMenuManager* m = g_pScriptMenuManager;
    if (!m) return -1;
    AI_Message msg{};
    msg.pst_Sender = me;
    msg.i_Type = 50;
    msg.i_Id = id;
    msg.i_Param = param;
    return m->CreateSendMessageAction(Owner(me), &msg);
}

int32_t OpenAction(OBJ_tdst_GameObject* me, int32_t menu) {
    ScriptMenuManager* m = g_pScriptMenuManager;
    return m ? m->CreateOpenMenuAction(Owner(me), menu, 0, 1) : -1;
}

// Ignores -1 for item or action, so callers can pass on the result of a creation that failed. The
// list made for the item isn't handed back; code that needs to add to it calls the Menus function
// itself.
void Select(OBJ_tdst_GameObject* ui, OBJ_tdst_GameObject* me, int32_t item, int32_t action) {
    if (item == -1 || action == -1) return;
    int32_t list = -1;
    Menus_fn_ItemAddSelectAction(ui, &list, me, action, item);
}

int32_t Page(OBJ_tdst_GameObject* ui, OBJ_tdst_GameObject* me, const AI_TextRef& title, int32_t slot, float x,
             float y, float spacing, int32_t legend) {
    int32_t page = -1;
    Menus_fn_PageCreate(ui, &page, me, &title, slot, x, y, spacing, legend);
    return page;
}

// No page is named in the call: the item goes to the page under construction, so it must follow
// that page's Page call and come before the next one.
int32_t Toggle(OBJ_tdst_GameObject* ui, OBJ_tdst_GameObject* me, const AI_TextRef& text) {
    int32_t item = -1;
    Menus_fn_PageAddTogglableItem(ui, &item, me, &text);
    return item;
}

MATH_tdst_Vector& UiPosition(AI_Instance* ui) { return aivars::Vec(ui, Menus_mv_TextPosition); }

}  // namespace

// Always gives a usable string, empty for an index outside the table, an offset outside the names
// or an object without variables. The pointer leads into a static string and stays valid after the
// call.
const char* FrontEnd_MapName(OBJ_tdst_GameObject* me, int32_t map) {
    AI_Instance* self = Self(me);
    if (!self || map < 0 || map >= FrontEnd_C_MapCount) return "";
    const int32_t at = Elem(self, FrontEnd_ai_MapNames, map);
    const std::string& names = MapNames();
    if (at < 0 || size_t(at) >= names.size()) return "";
    return names.c_str() + at;
}

// ------------------------------------------------------------------ start-up functions
int32_t FrontEnd_trk_InitTables() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* ui = Object(kRefInterface);
    // The options are stored before the global state is reset and applied again after it; in
    // another order the reset would take them along.
    if (ui) Menus_fn_StoreAllOptions(ui);
    // The settings and the profile's marks outlive the reset of the global
    // script state.
    static constexpr int32_t kKept[] = {0xfc, 0x08, 0xf0, 0x128, 0x00, 0x110, 0x130, 0xe0, 0x104,
                                        0x118, 0x124, 0x04, 0x0c, 0xb0, 0xd8, 0xbc, 0x98, 0x9c};
    int32_t kept[std::size(kKept)] = {};
    for (size_t i = 0; i < std::size(kKept); ++i) {
        // A word that can't be reached is kept as 0. The reset below would wipe these values, so
        // they wait in a local array.
        const int32_t* w = GameStateWord(kKept[i]);
        kept[i] = w ? *w : 0;
    }
    AI_ReinitGlobalInstance();
    for (size_t i = 0; i < std::size(kKept); ++i) {
        // The address is asked for again after the reset instead of being carried over from the
        // first loop.
        if (int32_t* w = GameStateWord(kKept[i])) *w = kept[i];
    }
    if (ui) Menus_fn_ApplyAllOptions(ui);
    AI_EvalFunc_FACTClearAll_C();
    // The base of the front end's texts; the pages below reach their titles and items as this
    // reference plus a number.
    AI_TEXTRefMake(0x0B0041D2u, 0, &Text(self, FrontEnd_mt_Texts));
    for (int32_t i = 0; i < FrontEnd_C_MapCount; ++i) {
        // Every index first gets the empty name and no keys, so maps not in the known list show as
        // blank lines.
        Elem(self, FrontEnd_ai_MapNames, i) = kEmptyName;
        Elem(self, FrontEnd_ai_MapKeys, i) = -1;
        Elem(self, FrontEnd_ai_MapStarts, i) = -1;
    }
    for (size_t k = 0; k < std::size(kKnownMaps); ++k) {
        const int32_t i = kKnownIndex[k];
        Elem(self, FrontEnd_ai_MapNames, i) = kKnownMaps[k].name;
        Elem(self, FrontEnd_ai_MapKeys, i) = kKnownMaps[k].map;
        Elem(self, FrontEnd_ai_MapStarts, i) = kKnownMaps[k].start;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t FrontEnd_trk_BuildPages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    OBJ_tdst_GameObject* ui_object = Object(kRefInterface);
    AI_Instance* ui = Interface();
    ScriptMenuManager* m = g_pScriptMenuManager;
    // Nothing is built unless the front end's variables, the interface's variables and the menu
    // manager are all there.
    if (!self || !ui || !m) return AI_C_CodeCompiledEnd;
    aivars::Ref(ui, Menus_mo_TutorialTarget) = plat::ToEngineAddress(me);
    // Drops the menu elements this object already owns, so a second run doesn't add to the pages
    // of the first.
    AI_EvalFunc_SEQPurge_C(me);
    AI_EvalFunc_MSGBoxEnable_C(me);
    // Covers the screen while the pages are made; the hold of 1000000 keeps it there until
    // something replaces it.
    BlackFade(me, 0.0f, 1000000.0f);

    // The selector's arrows and its three slot icons (hidden).
    AI_EvalFunc_GFXDestroy_C(me, kSlotArrows);
    const int32_t arrows = AI_EvalFunc_GFXCreate_C(me, 24, kSlotArrows);
    AI_EvalFunc_GFXFloatParamSet_C(me, arrows, 24001, 1.0f);
    const MATH_tdst_Vector centre{0.5f, 0.5f, 0.0f};
    AI_EvalFunc_GFXVectorParamSet_C(me, arrows, 24200, &centre);
    AI_EvalFunc_GFXFlagsSet_C(me, arrows, 8, 1);
    AI_EvalFunc_GFXFlagsSet_C(me, arrows, 0, 0);
    GFX_OverlayCreateKind4(me, arrows, 0, 1, -0.415f, -0.05f, 0.08f, 0.1f, 1, -1);
    // With the width of 0.08 the arrows' middles lie at -0.375 and 0.375, the same distance either
    // side of the centre.
    GFX_OverlayCreateKind4(me, arrows, 1, 1, 0.335f, -0.05f, 0.08f, 0.1f, 1, -1);
    GFX_OverlayCall4(me, arrows, 1, 1.0f, 0.0f, 0.0f, 1.0f);
    for (int32_t k = 0; k < 3; ++k) {
        // The -0.1 is half the icon's width of 0.2: the left edges at -0.325, -0.1 and 0.125 put
        // the middles at -0.225, 0 and 0.225 from the centre, in line with the texts made further
        // down.
        GFX_OverlayCreateKind4(me, arrows, k + 2, 1, float(k - 1) * 0.225f - 0.1f, 0.15f, 0.2f, 0.2f, 7, -1);
        GFX_OverlayCall4(me, arrows, k + 2, 0.0f, 0.125f, 1.0f, 0.875f);
        GFX_OverlaySetFlags(me, arrows, k + 2, 0, 1);
    }
    AI_EvalFunc_GFXDestroy_C(me, kSlotFrame);
    const int32_t frame = AI_EvalFunc_GFXCreate_C(me, 23, kSlotFrame);
    AI_EvalFunc_GFXIntParamSet_C(me, frame, 23100, 2);
    AI_EvalFunc_GFXIntParamSet_C(me, frame, 23101, -4);
    AI_EvalFunc_GFXFloatParamSet_C(me, frame, 23000, 0.5f);
    AI_EvalFunc_GFXFloatParamSet_C(me, frame, 23001, 0.5f);
    AI_EvalFunc_GFXFloatParamSet_C(me, frame, 23002, 0.24f);
    AI_EvalFunc_GFXFloatParamSet_C(me, frame, 23003, 0.35f);
    AI_EvalFunc_GFXFlagsSet_C(me, frame, 0, 0);

    // The save-slot page with its selector.
    const AI_TextRef& texts = Text(self, FrontEnd_mt_Texts);
    // Style, flags and positions are set on the interface before the call that uses them, and stay
    // as the cursor for the calls after it.
    Int(ui, Menus_mi_TitleStyle) = 5;
    Int(self, FrontEnd_mi_SlotPage) = Page(ui_object, me, Plus(texts, 4), 20, 0.5f, 0.175f, 0.0f, 3);
    Int(ui, Menus_mi_TextFlags) = 5;
    UiPosition(ui).y = 0.72f;
    aivars::Vec(ui, Menus_mv_TextOffset).x = -0.8f;
    int32_t selector = -1;
    Menus_fn_PageAddPlainToggle(ui_object, &selector, me);
    Int(self, FrontEnd_mi_SlotSelector) = selector;
    // Read straight after the selector was made, as a later item would leave its own visual here.
    // Frame, arrows and slot texts are all attached to it and so belong to the selector.
    const int32_t visual = Int(ui, Menus_mi_LastVisual);
    Int(self, FrontEnd_mi_SlotVisual) = visual;
    AI_EvalFunc_SEQVisualObjectAdd_C(visual, kSlotFrame);
    AI_EvalFunc_SEQVisualObjectAdd_C(visual, kSlotArrows);
    UiPosition(ui).y = 0.59f;
    aivars::Vec(ui, Menus_mv_TextOffset).x = -1.0f;
    for (int32_t k = 0; k < 3; ++k) {
        // Gives x positions of 0.275, 0.5 and 0.725, one under each icon; the dash stands in until
        // a slot's text is known.
        const MATH_tdst_Vector at{float(k - 1) * 0.225f + 0.5f, UiPosition(ui).y, 0.0f};
        const MATH_tdst_Vector offset = aivars::Vec(ui, Menus_mv_TextOffset);
        AI_EvalFunc_SEQVisualEffectAdd_C(me, visual, "-", Int(ui, Menus_mi_TextSlot), 0, 1, int32_t(kItemColour),
                                         int32_t(kLineColour), &at, &offset);
        // These texts are added without the page helpers, so the shared slot counter is moved on
        // by hand; otherwise the next text would take the same slot.
        ++Int(ui, Menus_mi_TextSlot);
    }
    Menus_fn_PageLinkToggles(ui_object, me);

    // The cinematics page: no item for the second cinematic.
    Int(self, FrontEnd_mi_CinematicsPage) = Page(ui_object, me, Plus(texts, 14), 40, 0.4f, 0.316666f, 0.066667f, 3);
    // The same k indexes the item, its text (18 + k) and the parameter of message 31 in
    // trk_BuildMainMenu, so index 1 is left out in both places.
    for (int32_t k : {0, 2, 3, 4, 5}) Elem(self, FrontEnd_ai_CinematicItems, k) = Toggle(ui_object, me, Plus(texts, 18 + k));
    Menus_fn_PageLinkToggles(ui_object, me);

    // The black page shown while a cinematic starts.
    const int32_t black = AI_EvalFunc_SEQSlotCreateA_C(me, "Black");
    Int(self, FrontEnd_mi_BlackPage) = black;
    // An item without a visual, so the page has something to hold but draws no text.
    AI_EvalFunc_SEQLinkAdd_C(black, m->CreateItem(Owner(me)), 0, 0);

    int32_t first = -1;
    const AI_TextRef title = Plus(texts, 8);
    // The pages start at text slot 0; the id of the first comes back in first and is what the main
    // menu's item opens.
    FrontEnd_fn_BuildLoadMapPages(me, &first, FrontEnd_C_MapCount, &title, 0, 0.2f, 0.045f);
    Int(self, FrontEnd_mi_FirstLoadMapPage) = first;
    return AI_C_CodeCompiledEnd;
}

// Gives back the visual, to which the caller adds the map's text, while the item goes into the
// table at the map's index. On failure out is -1 and the table stays as it was.
void FrontEnd_fn_AddMapItem(OBJ_tdst_GameObject* me, int32_t* out, int32_t map) {
    *out = -1;
    AI_Instance* self = Self(me);
    ScriptMenuManager* m = g_pScriptMenuManager;
    if (!self || !m || map < 0 || map >= FrontEnd_C_MapCount) return;
    const int32_t item = m->CreateItem(Owner(me));
    Elem(self, FrontEnd_ai_MapItems, map) = item;
    const int32_t visual = m->CreateVisual(Owner(me));
    AI_EvalFunc_SEQElemSetE_C(item, visual);
    *out = visual;
}

void FrontEnd_fn_BuildLoadMapPages(OBJ_tdst_GameObject* me, int32_t* out, int32_t count, const AI_TextRef* title,
                                   int32_t first_slot, float top, float step) {
    // Makes the given object the current one for the duration of the call.
    AI_ProcedureContext context(me);
    Refresh();
    *out = -1;
    AI_Instance* self = Self(me);
    AI_Instance* ui = Interface();
    ScriptMenuManager* m = g_pScriptMenuManager;
    if (!self || !ui || !m) return;
    const uint32_t o = Owner(me);
    // Never more than the tables hold, whatever count the caller passes.
    const int32_t n = std::min(count, FrontEnd_C_MapCount);
    int32_t c = first_slot;
    int32_t previous = -1;
    const int32_t sound = Int(ui, Menus_mi_SelectSound);
    const int32_t move = Int(ui, Menus_mi_MoveSound);
    for (int32_t s = 0; s < n; s += kMapsPerPage) {
        const int32_t page = AI_EvalFunc_SEQSlotCreateA_C(me, "LoadGame");
        const int32_t title_item = m->CreateItem(o);
        AI_EvalFunc_SEQLinkAdd_C(page, title_item, 1, 0);
        const int32_t title_visual = m->CreateVisual(o);
        AI_EvalFunc_SEQElemSetE_C(title_item, title_visual);
        // With 126 maps the page starting at 90 still says more, as 120 is below 126, and the one
        // starting at 120 says back.
        const char* line = s + kMapsPerPage < n ? "Load Map - \\p5\\B : more" : "Load Map - \\p5\\D : back";
        const MATH_tdst_Vector at{0.4f, top - 0.1f, 0.0f};
        const MATH_tdst_Vector title_offset{-1.0f, 0.0f, 0.0f};
        // The slot numbers wrap at 62. A page takes at most 31, one for its title and 30 for its
        // maps, so a page and the next one together still have different slots.
        AI_EvalFunc_SEQVisualEffectAdd_C(me, title_visual, line, c % kTextSlots, -1, 0x800, int32_t(kLineColour),
                                         int32_t(kLineColour), &at, &title_offset);
        ++c;
        (void)title;
        AI_EvalFunc_SEQLinkAddC_C(page, ListOn(me, Int(ui, Menus_mi_CloseAction), sound, {Int(ui, Menus_mi_BackCondition)}));
        // The link to this page is added to the page before it, since its id wasn't known when
        // that page was made. The last page gets no such link.
        if (previous != -1) {
            AI_EvalFunc_SEQLinkAddC_C(previous, ListOn(me, OpenAction(me, page), sound, {Int(ui, Menus_mi_CancelCondition)}));
        }
        if (*out == -1) *out = page;
        const int32_t last = std::min(s + kMapsPerPage, n);  // one past the page's last map
        for (int32_t k = 0; k < 2; ++k) {
            for (int32_t r = 0; r < kRows; ++r) {
                const int32_t i = s + kRows * k + r;
                // Ends the column at the last map; with six maps on the page the right column
                // stops at its first row.
                if (i >= last) break;
                int32_t visual = -1;
                FrontEnd_fn_AddMapItem(me, &visual, i);
                const int32_t item = Elem(self, FrontEnd_ai_MapItems, i);
                AI_EvalFunc_SEQLinkAdd_C(page, item, 0, 0);
                // The columns stand at x 0.4 and 0.7; with a top of 0.2 and a step of 0.045 the
                // fifteenth row lies at 0.83.
                const MATH_tdst_Vector pos{0.4f + 0.3f * float(k), top + float(r) * step, 0.0f};
                const MATH_tdst_Vector offset{-0.6f, 0.0f, 0.0f};
                AI_EvalFunc_SEQVisualEffectAdd_C(me, visual, FrontEnd_MapName(me, i), c % kTextSlots, -1, 0x800,
                                                 int32_t(kItemColour), int32_t(kLineColour), &pos, &offset);
                ++c;
                // The parameter is the map's index in the tables, from which the receiver can find
                // the map and start keys.
                Select(Object(kRefInterface), me, item, SendAction(me, 1001, i));
            }
        }
        // The focus moves within the page's two columns.
        for (int32_t k = 0; k < 2; ++k) {
            // A second pass, because a focus action needs the id of its target and an item's
            // neighbours may come later in the first pass.
            for (int32_t r = 0; r < kRows; ++r) {
                const int32_t i = s + kRows * k + r;
                if (i >= last) break;
                const int32_t item = Elem(self, FrontEnd_ai_MapItems, i);
                auto to = [&](int32_t target, std::initializer_list<int32_t> conditions) {
                    const int32_t list = ListOn(me, m->CreateFocusAction(o, Elem(self, FrontEnd_ai_MapItems, target)),
                                                move, conditions);
                    AI_EvalFunc_SEQElemLinkC_C(item, list);
                };
                // Up from the top row wraps to the bottom of the column, cut to the last map: on a
                // page from 120 with 126 maps, row 0 gives 134, cut to 125, while row 3 gives 122.
                const int32_t up = std::min({s + kRows * k + (r + kRows - 1) % kRows, s + kMapsPerPage - 1, n - 1});
                to(up, {Int(ui, Menus_mi_UpButton), Int(ui, Menus_mi_UpStick)});
                int32_t down = s + kRows * k + (r + 1) % kRows;
                // Down from the last map returns to the top of its column: from 125 the next would
                // be 126, which is past the end, so the focus goes to 120.
                if (down >= last) down = s + kRows * k;
                to(down, {Int(ui, Menus_mi_DownButton), Int(ui, Menus_mi_DownStick)});
                // With two columns, left and right both lead to the same row of the other one.
                // Where that row is empty no link is made and the focus stays.
                const int32_t other = s + kRows * (1 - k) + r;
                if (other < last) {
                    to(other, {Int(ui, Menus_mi_LeftButton), Int(ui, Menus_mi_LeftStick)});
                    to(other, {Int(ui, Menus_mi_RightButton), Int(ui, Menus_mi_RightStick)});
                }
            }
        }
        AI_EvalFunc_SEQLinkAddSub_C(page, m->CreateFade(o, 0, 255, 0, 0.2f, 0.0f, 0.0f), 3);
        AI_EvalFunc_SEQLinkAddSub_C(page, m->CreateFade(o, 0, 0, 255, 0.2f, 0.1f, 0.0f), 0);
        previous = page;
    }
}

int32_t FrontEnd_trk_BuildMainMenu() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    OBJ_tdst_GameObject* ui_object = Object(kRefInterface);
    AI_Instance* ui = Interface();
    ScriptMenuManager* m = g_pScriptMenuManager;
    if (!self || !ui || !m) return AI_C_CodeCompiledEnd;
    const AI_TextRef& texts = Text(self, FrontEnd_mt_Texts);
    // When this word is set the main page gets legend 2 instead of 3; a word that can't be reached
    // counts as not set.
    const int32_t* back_to_menu = GameStateWord(GameState_mi_QuitToMenu);
    int32_t* flags = GameStateWord(GameState_mi_ProfileBits);
    // Without the game state the extras count as locked.
    const bool extras = flags && (*flags & 0x1000);

    // The main page.
    const int32_t main = Page(ui_object, me, texts, 40, 0.4f, 0.383333f, 0.066667f,
                              back_to_menu && *back_to_menu ? 2 : 3);
    Int(self, FrontEnd_mi_MainPage) = main;
    Int(self, FrontEnd_mi_NewGameItem) = Toggle(ui_object, me, Plus(texts, 3));
    Int(self, FrontEnd_mi_LoadGameItem) = Toggle(ui_object, me, Plus(texts, 4));
    Int(self, FrontEnd_mi_OptionsItem) = Toggle(ui_object, me, Plus(texts, 6));
    Int(self, FrontEnd_mi_SecondPageItem) = Toggle(ui_object, me, Plus(texts, 10));
    Int(self, FrontEnd_mi_LoadMapItem) = Toggle(ui_object, me, Plus(texts, 8));
    Int(self, FrontEnd_mi_InterfacePageItem) = Toggle(ui_object, me, Plus(texts, 7));
    Menus_fn_PageLinkToggles(ui_object, me);

    // The second page: the extras item only where the profile opened them.
    Int(self, FrontEnd_mi_SecondPage) = Page(ui_object, me, Plus(texts, 10), 20, 0.4f, 0.383333f, 0.066667f, 3);
    if (extras) {
        Int(self, FrontEnd_mi_ExtrasOpenItem) = Toggle(ui_object, me, Plus(texts, 11));
    } else {
        // The locked entry is drawn as grey text on the title's visual instead of being made an
        // item, so the focus can't reach it.
        const AI_TextRef line = Plus(texts, 11);
        const MATH_tdst_Vector words{};
        MATH_tdst_Vector w = words;
        static_assert(sizeof line <= sizeof w);
        // The call takes its text through a vector pointer, so the text reference's bytes are
        // copied into one; the assertion above makes sure they fit.
        std::memcpy(&w, &line, sizeof line);
        const MATH_tdst_Vector offset = aivars::Vec(ui, Menus_mv_TextOffset);
        AI_EvalFunc_SEQVisualKeyframeAdd_C(me, Int(ui, Menus_mi_TitleVisual), &w, Int(ui, Menus_mi_TextSlot), -1,
                                           Int(ui, Menus_mi_TextFlags), int32_t(kGreyColour), int32_t(kGreyColour),
                                           &UiPosition(ui), &offset);
        ++Int(ui, Menus_mi_TextSlot);
        // Moves the cursor one line down by hand, because no item was added to do so; the credits
        // item would otherwise be drawn over the grey line.
        UiPosition(ui).y += aivars::Float(ui, Menus_mf_Spacing);
    }
    if (flags) *flags &= ~0x4000;
    Int(self, FrontEnd_mi_CreditsItem) = Toggle(ui_object, me, Plus(texts, 17));
    Menus_fn_PageLinkToggles(ui_object, me);

    if (extras) {
        const AI_TextRef legend = Plus(aivars::Var<AI_TextRef>(ui, Menus_mt_LegendTexts), 7);
        Int(self, FrontEnd_mi_ExtrasPage) = Page(ui_object, me, legend, 40, 0.5f, 0.45f, 0.066667f, 3);
        Int(ui, Menus_mi_TextFlags) = 0x805;
        Int(self, FrontEnd_mi_ExtrasItem) = Toggle(ui_object, me, Plus(texts, 12));
        aivars::Vec(ui, Menus_mv_TextOffset).x = -0.9f;
        int32_t line = -1;
        const AI_TextRef note = Plus(texts, 13);
        Menus_fn_PageAddFadableItem(ui_object, &line, me, 1, &note);
        AI_EvalFunc_SEQElemEnable_C(line, 1);
        Menus_fn_PageLinkToggles(ui_object, me);
    }

    // The start page and its frame.
    const int32_t start = Page(ui_object, me, texts, 0, 0.1f, 0.6f, 0.1f, 0);
    Int(self, FrontEnd_mi_StartPage) = start;
    const int32_t frame = AI_EvalFunc_GFXCreate_C(me, 23, 83);
    AI_EvalFunc_GFXIntParamSet_C(me, frame, 23100, 4);
    AI_EvalFunc_GFXFloatParamSet_C(me, frame, 23000, 0.025f);
    AI_EvalFunc_GFXFloatParamSet_C(me, frame, 23001, 0.1f);
    AI_EvalFunc_GFXIntParamSet_C(me, frame, 23101, -1);
    AI_EvalFunc_GFXFloatParamSet_C(me, frame, 23002, 0.8f);
    AI_EvalFunc_GFXFloatParamSet_C(me, frame, 23003, 0.25f);
    AI_EvalFunc_GFXFlagsSet_C(me, frame, 0, 0);
    // Taken before the start item is added, so the frame goes with the visual the page itself left
    // here.
    AI_EvalFunc_SEQVisualObjectAdd_C(Int(ui, Menus_mi_LastVisual), frame);
    Int(self, FrontEnd_mi_StartItem) = Toggle(ui_object, me, Plus(texts, 1));
    Menus_fn_PageLinkToggles(ui_object, me);

    const int32_t glow = TXO_AddEffect(me, 2, 1, 0, -1);
    TXO_SetEffectParam(me, glow, 0, 1);
    TXO_SetEffectParam(me, glow, 200, 0xFF6F787Cu);
    TXO_SetEffectParam(me, glow, 201, 0xC04F6C74u);
    TXO_SetEffectReal(me, glow, 250, 0.5f);

    // The items' messages.
    const int32_t sound = Int(ui, Menus_mi_SelectSound);
    {
        // Built by hand because it answers to the pause condition instead of the usual select one.
        // The list then does three things: it sends message 1004, plays the sound and opens the
        // main page.
        const int32_t list = ListOn(me, SendAction(me, 1004, 0), sound, {Int(ui, Menus_mi_PauseCondition)});
        AI_EvalFunc_SEQElemCall_C(list, OpenAction(me, main));
        AI_EvalFunc_SEQElemLinkC_C(Int(self, FrontEnd_mi_StartItem), list);
    }
    Select(ui_object, me, Int(self, FrontEnd_mi_NewGameItem), SendAction(me, 999, 0));
    // Sends the slot page's id in a message instead of opening the page directly, which leaves the
    // opening to the receiver.
    Select(ui_object, me, Int(self, FrontEnd_mi_LoadGameItem), SendAction(me, 3, Int(self, FrontEnd_mi_SlotPage)));
    Select(ui_object, me, Int(self, FrontEnd_mi_OptionsItem), OpenAction(me, Int(ui, Menus_mi_OptionsPage)));
    if (Int(self, FrontEnd_mi_SecondPage) != -1) {
        Select(ui_object, me, Int(self, FrontEnd_mi_SecondPageItem), OpenAction(me, Int(self, FrontEnd_mi_SecondPage)));
    }
    // The id was stored by trk_BuildPages, which therefore has to run first.
    Select(ui_object, me, Int(self, FrontEnd_mi_LoadMapItem), OpenAction(me, Int(self, FrontEnd_mi_FirstLoadMapPage)));
    {
        const int32_t page = Int(ui, Menus_mi_DebugPage);
        int32_t list = -1;
        const int32_t open = OpenAction(me, page);
        if (open != -1) {
            // Calls the Menus function itself because it needs the list back, to add message 3
            // with the same page to it.
            Menus_fn_ItemAddSelectAction(ui_object, &list, me, open, Int(self, FrontEnd_mi_InterfacePageItem));
            AI_EvalFunc_SEQElemCall_C(list, SendAction(me, 3, page));
        }
    }
    {
        // The selector's load message carries the parameter the previous
        // message was built with.
        const int32_t item = Int(self, FrontEnd_mi_SlotSelector);
        Select(ui_object, me, item, SendAction(me, 21, Int(ui, Menus_mi_DebugPage)));
        const int32_t slot = item;
        // The sign of the parameter is the direction: for a selector with id 57, right sends 57
        // and left sends -57.
        AI_EvalFunc_SEQElemLinkC_C(item, ListOn(me, SendAction(me, 2, slot), sound,
                                                {Int(ui, Menus_mi_RightButton), Int(ui, Menus_mi_RightStick)}));
        AI_EvalFunc_SEQElemLinkC_C(item, ListOn(me, SendAction(me, 2, -slot), sound,
                                                {Int(ui, Menus_mi_LeftButton), Int(ui, Menus_mi_LeftStick)}));
    }
    // Both ids have to exist; they are made above only when the profile has the extras open.
    if (Int(self, FrontEnd_mi_ExtrasOpenItem) != -1 && Int(self, FrontEnd_mi_ExtrasPage) != -1) {
        Select(ui_object, me, Int(self, FrontEnd_mi_ExtrasOpenItem), OpenAction(me, Int(self, FrontEnd_mi_ExtrasPage)));
    }
    Select(ui_object, me, Int(self, FrontEnd_mi_ExtrasItem), SendAction(me, 30, 0));
    for (int32_t k : {0, 2, 3, 4, 5}) Select(ui_object, me, Elem(self, FrontEnd_ai_CinematicItems, k), SendAction(me, 31, k));
    if (Int(self, FrontEnd_mi_PlatformPage) != -1 && Int(self, FrontEnd_mi_PlatformItem) != -1) {
        const int32_t item = Int(self, FrontEnd_mi_PlatformItem);
        // Links one more message to the same item: id 9 carries the direction as 0 up, 1 down, 2
        // left and 3 right, and id 10 stands for cancel.
        auto on = [&](int32_t id, int32_t p, std::initializer_list<int32_t> conditions) {
            AI_EvalFunc_SEQElemLinkC_C(item, ListOn(me, SendAction(me, id, p), sound, conditions));
        };
        on(10, 0, {Int(ui, Menus_mi_CancelCondition)});
        on(9, 3, {Int(ui, Menus_mi_RightButton), Int(ui, Menus_mi_RightStick)});
        on(9, 2, {Int(ui, Menus_mi_LeftButton), Int(ui, Menus_mi_LeftStick)});
        on(9, 0, {Int(ui, Menus_mi_UpButton), Int(ui, Menus_mi_UpStick)});
        on(9, 1, {Int(ui, Menus_mi_DownButton), Int(ui, Menus_mi_DownStick)});
    }
    Select(ui_object, me, Int(self, FrontEnd_mi_CreditsItem), SendAction(me, 32, 0));

    // The scene: its effect, the menus' effect, the title music.
    const int32_t effect = AI_EvalFunc_GFXCreate_C(me, 17, 84);
    // Kept because trk_OnRemove destroys the effect by this id.
    Int(self, FrontEnd_mi_Effect) = effect;
    AI_EvalFunc_GFXFlagsSet_C(me, effect, 0, 1);
    AI_EvalFunc_GFXFlagsSet_C(ui_object, Int(ui, Menus_mi_MenuEffect), 0, 1);
    RUXA_StopFamily(0);
    RUXA_StopFamily(1);
    RUXA_StopFamily(2);
    AI_EvalFunc_SNDEventPlay_C(me, 0, AI_SoundEvent(FrontEnd_C_TitleMusic));

    // The camera stands still at the title spot; the game's interface is off.
    if (OBJ_tdst_GameObject* camera = Object(kRefCamera)) {
        // Switched off before it is placed below, so that its own tracks don't move it away from
        // the title spot.
        AI_EvalFunc_OBJDeactivate_C(camera);
        AI_EvalFunc_OBJStatusFlagsSet_C(camera, 0x400000, 0);
    }
    if (OBJ_tdst_GameObject* manager = Object(kRefManager)) GameInterfaceManager_fn_Deactivate(manager);
    {
        AI_Message msg{};
        msg.pst_Sender = me;
        msg.i_Type = 111;
        AI_EvalFunc_MSGSend_C(ui_object, &msg);
    }
    OBJ_tdst_GameObject* spot = AI_pst_LiveObject(aivars::Ref(self, FrontEnd_mo_CameraSpot));
    OBJ_tdst_GameObject* camera = Object(kRefCamera);
    // Without a spot the camera stays where it is; the view angle below is set in either case.
    if (spot && camera) {
        MATH_tdst_Vector position{}, sight{}, z{};
        AI_EvalFunc_OBJPosGet_C(spot, &position);
        AI_EvalFunc_OBJSightGet_C(spot, &sight);
        // The spot's z axis is passed with its sight, so the camera takes over the spot's roll as
        // well as its direction.
        AI_EvalFunc_OBJAxisZGet_C(spot, &z);
        AI_EvalFunc_OBJPosSet_C(camera, &position);
        AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &z);
    }
    AI_EvalFunc_VIEWFovSet_C(0, 1.3f);
    if (OBJ_tdst_GameObject* hero = AI_EvalFunc_AIMainActorGet_C(0)) {
        AI_Message msg{};
        msg.pst_Sender = me;
        msg.i_Type = 2;
        msg.i_Id = 234;
        msg.i_Param = 0;
        AI_EvalFunc_MSGSend_C(hero, &msg);
    }

    // Starts the black cover's hold anew just before the fade-in track takes over.
    BlackFade(me, 0.0f, 1000000.0f);
    // Replaces this track, so the menu is built once and not again next frame.
    if (AI_Function* fade = Function(kRefFadeIn)) AI_EvalFunc_AITrackCurChange_C(fade);
    // Started after the items have been linked, so the track finds the ids it may need already
    // stored.
    if (AI_Function* messages = Function(kRefMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

// The counterpart of the two build tracks: it removes the scene effect and the menu elements owned
// by this object. Without the variables the effect's id is unknown, so nothing is done.
int32_t FrontEnd_trk_OnRemove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_GFXDestroy_C(me, Int(self, FrontEnd_mi_Effect));
    AI_EvalFunc_SEQPurge_C(me);
    return AI_C_CodeCompiledEnd;
}
