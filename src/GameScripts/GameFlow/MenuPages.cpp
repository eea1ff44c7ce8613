// The in-game menus' pages: the page-building procedures (a page with its
// title line and fades, fadable items line by line, togglable items in a
// focus ring, select actions), the build of the pages and message-box menus
// and their wiring to the interface object's messages.

#include <cstring>

#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/MenusShared.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace menus;

namespace {

// Line slots run from 0 to 63. Menus_mi_TextSlot holds the next free one while a page is built,
// and title, legend lines and items all draw from that one counter.
constexpr int32_t kTextSlots = 64;
constexpr int32_t kMaxToggles = 10;
constexpr uint32_t kLineColour = 0xff5f7078u;
constexpr uint32_t kItemColour = 0x80000000u;
constexpr int32_t kItemFlags = 0x804;
constexpr int32_t kPlainFlags = 0x805;
constexpr int32_t kLegendStyle = 8;
constexpr int32_t kBoxTitleStyle = 9;

// Yields an empty string for a null reference and for a lookup that returns null, so the result
// can go to the menu call without a check.
const char* TextOf(const AI_TextRef* r) {
    if (!r) return "";
    const char* t = AI_TEXTGet(r->ul_Key, r->ul_Index);
    return t ? t : "";
}

MATH_tdst_Vector TextRefWords(const AI_TextRef& r) {
    // The keyframe call takes its text as a vector pointer, so the reference's bytes are copied in
    // unchanged, with no conversion of the integers to floats. The vector starts zeroed, which
    // leaves whatever the reference does not cover at 0.
    MATH_tdst_Vector v{};
    std::memcpy(&v, &r, sizeof r);
    return v;
}

// Returns a reference into the instance's buffer, not a copy. Writing to it moves the place where
// the next line of the page goes, which is how the page procedures hand the position on to each
// other.
MATH_tdst_Vector& Position(AI_Instance* self) { return aivars::Vec(self, Menus_mv_TextPosition); }

// Links two fades to the menu, one from 255 to 0 without delay and one from 0 to 255 that starts
// after the delay. Pages pass 0.2 and 0.1, message boxes half of both.
void AddFades(OBJ_tdst_GameObject* owner, int32_t menu, float length, float delay) {
    ScriptMenuManager* m = Manager();
    if (!m) return;
    const uint32_t o = Owner(owner);
    AI_EvalFunc_SEQLinkAddSub_C(menu, m->CreateFade(o, 0, 255, 0, length, 0.0f, 0.0f), 3);
    AI_EvalFunc_SEQLinkAddSub_C(menu, m->CreateFade(o, 0, 0, 255, length, delay, 0.0f), 0);
}

// An action list of two actions on the conditions, attached to the item
// (or to the menu when `menu` is set).
int32_t ListOn(OBJ_tdst_GameObject* owner, int32_t a, int32_t b, std::initializer_list<int32_t> conditions) {
    // Only creates the list and links the conditions to it. Attaching it is left to the caller:
    // SEQElemLinkC for an item, SEQLinkAddC for a menu. Without a manager the result is -1.
    ScriptMenuManager* m = Manager();
    if (!m) return -1;
    const int32_t list = m->CreateActionList(Owner(owner), a, b);
    for (int32_t c : conditions) AI_EvalFunc_SEQElemLinkB_C(list, c);
    return list;
}

int32_t SendAction(OBJ_tdst_GameObject* owner, OBJ_tdst_GameObject* sender, int32_t id, int32_t param) {
    ScriptMenuManager* m = Manager();
    if (!m) return -1;
    // These messages all have type 50 and are told apart by the id. The parameter carries the
    // detail, for instance the save slot's index with id 20 or the page's handle with id 7.
    AI_Message msg{};
    msg.pst_Sender = sender;
    msg.i_Type = 50;
    msg.i_Id = id;
    msg.i_Param = param;
    return m->CreateSendMessageAction(Owner(owner), &msg);
}

void AddItem(OBJ_tdst_GameObject* me, AI_Instance* self, int32_t* out, OBJ_tdst_GameObject* owner, int32_t list,
             const AI_TextRef* text) {
    *out = -1;
    ScriptMenuManager* m = Manager();
    // A reference to the counter in the instance, so the increment at the end already reserves the
    // line for whatever is added next.
    int32_t& slot = Int(self, Menus_mi_TextSlot);
    // A page's 2D text has 64 lines; a line past them is reported and left out.
    if (slot >= kTextSlots) {
        AI_DiagError("Menus fn_PageAddFadableItem: Index of string too high");
    }
    if (!m) return;
    const uint32_t o = Owner(owner);
    const int32_t page = Int(self, Menus_mi_Page);
    const int32_t item = m->CreateItem(o);
    AI_EvalFunc_SEQLinkAdd_C(page, item, list, 0);
    AI_EvalFunc_SEQElemLinkC2_C(item, m->CreateFade(o, 1, 0, 255, 0.15f, 0.0f, 0.0f), 4);
    AI_EvalFunc_SEQElemLinkC2_C(item, m->CreateFade(o, 1, 255, 0, 0.15f, 0.0f, 0.0f), 5);
    const int32_t visual = m->CreateVisual(o);
    // Past the last line only the text is skipped. The item still gets its fades and a visual, and
    // the caller still gets a handle it can link actions to.
    if (slot < kTextSlots) {
        const MATH_tdst_Vector offset = aivars::Vec(self, Menus_mv_TextOffset);
        const int32_t flags = Int(self, Menus_mi_TextFlags);
        if (text) {
            const MATH_tdst_Vector words = TextRefWords(*text);
            AI_EvalFunc_SEQVisualKeyframeAdd_C(owner, visual, &words, slot, -1, flags, int32_t(kItemColour),
                                               int32_t(kLineColour), &Position(self), &offset);
        } else {
            // Without a text the line starts out empty, but it takes a slot like any other, so the
            // numbering of the following lines stays the same.
            AI_EvalFunc_SEQVisualEffectAdd_C(owner, visual, "", slot, -1, flags, int32_t(kItemColour),
                                             int32_t(kLineColour), &Position(self), &offset);
        }
    }
    AI_EvalFunc_SEQElemSetE_C(item, visual);
    // Kept for callers that add more to the item just made: the save-slot page puts its second
    // line on this visual.
    Int(self, Menus_mi_LastVisual) = visual;
    Int(self, Menus_mi_LastItem) = item;
    ++slot;
    *out = item;
    (void)me;
}

void AddToggle(OBJ_tdst_GameObject* me, AI_Instance* self, int32_t* out, OBJ_tdst_GameObject* owner,
               const AI_TextRef* text) {
    int32_t& count = Int(self, Menus_mi_ToggleCount);
    // Decided before the item is added, because the item is created in either case and only its
    // place in the ring depends on the room left.
    const bool room = count < kMaxToggles;
    if (!room) AI_DiagError("Menus fn_PageAddTogglableItem: Too much items used in page");
    AddItem(me, self, out, owner, 0, text);
    // The ring keeps ten items: an eleventh is a line of the page, not a toggle.
    if (!room) return;
    Elem(self, Menus_ai_Toggles, count) = *out;
    // Only toggles move the position down. With a start of 0.483333 and a spacing of 0.066667 the
    // second toggle lies at 0.55. An item added through the fadable procedure leaves the position
    // where it was.
    Position(self).y += Float(self, Menus_mf_Spacing);
    ++count;
}

}  // namespace

// ------------------------------------------------------------------ page procedures
void Menus_fn_PageCreate(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner, const AI_TextRef* title,
                         int32_t first_slot, float x, float y, float spacing, int32_t legend) {
    // Starts a page and leaves its state in the instance: the page handle, next text slot,
    // position, spacing and toggle count. The procedures that add items work on that state, so a
    // page has to be finished, its toggles linked included, before the next one is created.
    AI_ProcedureContext context(me);
    Refresh();
    *out = -1;
    AI_Instance* self = Self(me);
    ScriptMenuManager* m = Manager();
    if (!self || !m) return;
    const uint32_t o = Owner(owner);
    Int(self, Menus_mi_TextSlot) = first_slot;
    Int(self, Menus_mi_ToggleCount) = 0;
    Position(self) = {x, y, 0.0f};
    aivars::Vec(self, Menus_mv_TextOffset) = {-1.2f, 0.0f, 0.0f};
    Float(self, Menus_mf_Spacing) = spacing;
    Int(self, Menus_mi_TextFlags) = kItemFlags;
    const int32_t menu = AI_EvalFunc_SEQSlotCreateA_C(owner, TextOf(title));
    Int(self, Menus_mi_Page) = menu;
    const int32_t item = m->CreateItem(o);
    AI_EvalFunc_SEQLinkAdd_C(menu, item, 1, 0);
    const int32_t visual = m->CreateVisual(o);
    AI_EvalFunc_SEQElemSetE_C(item, visual);
    Int(self, Menus_mi_TitleItem) = item;
    Int(self, Menus_mi_TitleVisual) = visual;
    const MATH_tdst_Vector title_offset{-1.0f, 0.0f, 0.0f};
    // A page without a title still gets its title item and line. The key 0xFFFFFFFF stands in for
    // the missing reference, and TextOf gives the menu an empty name.
    const MATH_tdst_Vector words = TextRefWords(title ? *title : AI_TextRef{0xFFFFFFFFu, 0});
    int32_t& slot = Int(self, Menus_mi_TextSlot);
    // The style is read from the instance, so a page that wants another title style has to set
    // Menus_mi_TitleStyle before this procedure runs.
    AI_EvalFunc_SEQVisualKeyframeAdd_C(owner, visual, &words, slot, 0, Int(self, Menus_mi_TitleStyle),
                                       int32_t(kLineColour), int32_t(kLineColour), &Position(self), &title_offset);
    Int(self, Menus_mi_TitleTextSlot) = slot;
    // The legend is a bit mask, and each line it asks for takes one slot after the title. With
    // first_slot 40 and legend 3 the title has slot 40, the legend 41 and 42, and the first item
    // 43.
    if (legend != 0) {
        const int32_t legend_item = m->CreateItem(o);
        AI_EvalFunc_SEQLinkAdd_C(menu, legend_item, 1, 0);
        const int32_t legend_visual = m->CreateVisual(o);
        AI_EvalFunc_SEQElemSetE_C(legend_item, legend_visual);
        MATH_tdst_Vector at{0.075f, 0.925f, 0.0f};
        const MATH_tdst_Vector offset{-1.0f, 1.0f, 0.0f};
        const AI_TextRef& bank = Text(self, Menus_mt_LegendTexts);
        auto line = [&](const AI_TextRef& r) {
            // Advances before drawing, since the current slot is already taken: by the title on
            // the first call, by the previous legend line after that.
            ++slot;
            const MATH_tdst_Vector w = TextRefWords(r);
            AI_EvalFunc_SEQVisualKeyframeAdd_C(owner, legend_visual, &w, slot, -1, kLegendStyle,
                                               int32_t(kLineColour), int32_t(kLineColour), &at, &offset);
            // Further lines stack upwards from the bottom: the first at 0.925, the second at 0.87.
            at.y -= 0.055f;
        };
        if (legend & 1) line(Plus(bank, 9));
        // Bits 2 and 4 exclude each other, and 2 wins when both are set. The other bits add their
        // line independently.
        if (legend & 2) line(Plus(bank, 8));
        else if (legend & 4) line(Plus(bank, 10));
        if (legend & 8) line(Plus(bank, 13));
        if (legend & 0x10) line(Plus(Text(self, Menus_mt_OptionTexts), 49));
        // Bit 1 is more than a line of text: it also gives the page its back action. On the back
        // condition the menu closes with the select sound, and message 7 tells this object which
        // menu it was.
        if (legend & 1) {
            const int32_t list = ListOn(owner, Int(self, Menus_mi_CloseAction), Int(self, Menus_mi_SelectSound),
                                        {Int(self, Menus_mi_BackCondition)});
            AI_EvalFunc_SEQLinkAddC_C(menu, list);
            AI_EvalFunc_SEQElemCall_C(list, SendAction(owner, me, 7, menu));
        }
    }
    AddFades(owner, menu, 0.2f, 0.1f);
    // Leaves a gap of 0.1 between title and first item: a page at 0.383333 has its first toggle at
    // 0.483333. The slot moves past the title or the last legend line in the same way.
    Position(self).y += 0.1f;
    ++slot;
    *out = menu;
}

// Works like the page creation and fills the same state, but with an empty title line, no legend,
// other text flags and offsets, and shorter fades. The slot of the empty line is kept in
// Menus_mi_TitleTextSlot.
void Menus_fn_PageCreateMessageBox(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner,
                                   int32_t first_slot, float x, float y, float spacing) {
    AI_ProcedureContext context(me);
    Refresh();
    *out = -1;
    AI_Instance* self = Self(me);
    ScriptMenuManager* m = Manager();
    if (!self || !m) return;
    const uint32_t o = Owner(owner);
    Int(self, Menus_mi_TextSlot) = first_slot;
    Int(self, Menus_mi_ToggleCount) = 0;
    Position(self) = {x, y, 0.0f};
    aivars::Vec(self, Menus_mv_TextOffset) = {-1.0f, 0.0f, 0.0f};
    Float(self, Menus_mf_Spacing) = spacing;
    Int(self, Menus_mi_TextFlags) = kPlainFlags;
    const int32_t menu = AI_EvalFunc_SEQSlotCreateA_C(owner, "");
    Int(self, Menus_mi_Page) = menu;
    const int32_t item = m->CreateItem(o);
    AI_EvalFunc_SEQLinkAdd_C(menu, item, 1, 0);
    const int32_t visual = m->CreateVisual(o);
    AI_EvalFunc_SEQElemSetE_C(item, visual);
    Int(self, Menus_mi_TitleItem) = item;
    Int(self, Menus_mi_TitleVisual) = visual;
    const MATH_tdst_Vector offset{-0.8f, 0.0f, 0.0f};
    int32_t& slot = Int(self, Menus_mi_TextSlot);
    AI_EvalFunc_SEQVisualEffectAdd_C(owner, visual, "", slot, -1, kBoxTitleStyle, int32_t(kLineColour),
                                     int32_t(kLineColour), &Position(self), &offset);
    Int(self, Menus_mi_TitleTextSlot) = slot;
    // Both effects are taken from the instance by handle, so they have to be created before any
    // message box is built.
    AI_EvalFunc_SEQVisualObjectAdd_C(visual, Int(self, Menus_mi_BoxBackdrop));
    AI_EvalFunc_SEQVisualObjectAdd_C(visual, Int(self, Menus_mi_OwnerEffect));
    AddFades(owner, menu, 0.1f, 0.05f);
    Position(self).y += 0.1f;
    ++slot;
    *out = menu;
}

// Adds a line to the page being built, outside the focus ring. The result is -1 when there is no
// instance or no manager. The position is not moved, so a caller that adds several has to move it
// between them.
void Menus_fn_PageAddFadableItem(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner, int32_t list,
                                 const AI_TextRef* text) {
    AI_ProcedureContext context(me);
    Refresh();
    *out = -1;
    if (AI_Instance* self = Self(me)) AddItem(me, self, out, owner, list, text);
}

void Menus_fn_PageAddPlainItem(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner, int32_t list) {
    Menus_fn_PageAddFadableItem(me, out, owner, list, nullptr);
}

void Menus_fn_PageAddTogglableItem(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner,
                                   const AI_TextRef* text) {
    AI_ProcedureContext context(me);
    Refresh();
    *out = -1;
    if (AI_Instance* self = Self(me)) AddToggle(me, self, out, owner, text);
}

void Menus_fn_PageAddPlainToggle(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner) {
    Menus_fn_PageAddTogglableItem(me, out, owner, nullptr);
}

// Call it once after the last toggle of a page. It joins the toggles collected since the page was
// created into a closed ring, in the order they were added.
void Menus_fn_PageLinkToggles(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* owner) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    ScriptMenuManager* m = Manager();
    if (!self || !m) return;
    const int32_t n = Int(self, Menus_mi_ToggleCount);
    const uint32_t o = Owner(owner);
    const int32_t sound = Int(self, Menus_mi_MoveSound);
    // A single toggle has nowhere to move to, so no ring is made for it.
    if (n > 1) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t b = Elem(self, Menus_ai_Toggles, i);
            // The remainder closes the ring. With three toggles the last step pairs toggle 2 with
            // toggle 0: down on 2 goes to 0, and up on 0 goes to 2.
            const int32_t c = Elem(self, Menus_ai_Toggles, (i + 1) % n);
            const int32_t up = ListOn(owner, m->CreateFocusAction(o, b), sound,
                                      {Int(self, Menus_mi_UpButton), Int(self, Menus_mi_UpStick)});
            AI_EvalFunc_SEQElemLinkC_C(c, up);
            const int32_t down = ListOn(owner, m->CreateFocusAction(o, c), sound,
                                        {Int(self, Menus_mi_DownButton), Int(self, Menus_mi_DownStick)});
            AI_EvalFunc_SEQElemLinkC_C(b, down);
        }
    }
    // Puts the title style back to 4 for the next page, also when no ring was made. The save-slot
    // page relies on this to keep its style 5 to itself.
    Int(self, Menus_mi_TitleStyle) = 4;
}

// Makes the item run the action with the select sound on the select condition. The list is handed
// back so that the same one can be linked to further items, as the wiring does with the two quit
// items.
void Menus_fn_ItemAddSelectAction(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner,
                                  int32_t action, int32_t item) {
    AI_ProcedureContext context(me);
    Refresh();
    *out = -1;
    AI_Instance* self = Self(me);
    if (!self) return;
    *out = ListOn(owner, action, Int(self, Menus_mi_SelectSound), {Int(self, Menus_mi_SelectCondition)});
    AI_EvalFunc_SEQElemLinkC_C(item, *out);
}

// Gives one item two lists, one for each answer condition. Only the list of the second action is
// handed back.
void Menus_fn_ItemAddAnswerActions(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner,
                                   int32_t action1, int32_t action2, int32_t item) {
    AI_ProcedureContext context(me);
    Refresh();
    *out = -1;
    AI_Instance* self = Self(me);
    if (!self) return;
    const int32_t sound = Int(self, Menus_mi_SelectSound);
    AI_EvalFunc_SEQElemLinkC_C(item, ListOn(owner, action1, sound, {Int(self, Menus_mi_AnswerConditionA)}));
    *out = ListOn(owner, action2, sound, {Int(self, Menus_mi_AnswerConditionB)});
    AI_EvalFunc_SEQElemLinkC_C(item, *out);
}

// ------------------------------------------------------------------ the build
namespace {

struct PageSpec {
    int32_t title_entry;
    // The title takes this slot, then the legend lines and items follow upwards. The pause page
    // starts at 20, the options at 40, the other three at 0.
    int32_t first_slot;
    float x, y, spacing;
    int32_t legend;
};

int32_t Page(OBJ_tdst_GameObject* me, const AI_TextRef& title, const PageSpec& p) {
    int32_t page = -1;
    Menus_fn_PageCreate(me, &page, me, &title, p.first_slot, p.x, p.y, p.spacing, p.legend);
    return page;
}
int32_t Toggle(OBJ_tdst_GameObject* me, const AI_TextRef& text) {
    int32_t item = -1;
    Menus_fn_PageAddTogglableItem(me, &item, me, &text);
    return item;
}

// Builds one menu for each box type on the box owner and registers it with the manager. Needs the
// conditions, sounds, legend texts and both box effects to be in the instance already. Without a
// box owner no box is built.
void BuildMessageBoxes(OBJ_tdst_GameObject* me, AI_Instance* self, OBJ_tdst_GameObject* box_owner) {
    ScriptMenuManager* m = Manager();
    if (!m || !box_owner) return;
    // The boxes take consecutive slots instead of starting over. Type 0 uses 4 for its title and 5
    // for its item, type 1 uses 6 for the title, 7 for the legend and 8 for the item, and type 2
    // begins at 9.
    int32_t slot = 4;
    const AI_TextRef legend = Plus(Text(self, Menus_mt_LegendTexts), 8);
    // The number of answer lines for each type. An entry left out here would be 0, giving that box
    // no item at all.
    const int32_t items_of[ScriptMenuManager::kBoxTypes] = {1, 1, 2, 3, 1, 1};
    for (int32_t type = 0; type < ScriptMenuManager::kBoxTypes; ++type) {
        int32_t page = -1;
        const float spacing = type == 5 ? 0.0f : 0.066667f;
        Menus_fn_PageCreateMessageBox(me, &page, box_owner, slot, 0.5f, 0.45f, spacing);
        if (type == 5) {
            Int(self, Menus_mi_Box5Page) = page;
            // Takes back the 0.1 gap the creation added and moves down 0.023 instead, so the item
            // lies at 0.473 and close under the title line at 0.45.
            Position(self).y += 0.023f - 0.1f;
            // Read before the item is added, so it is the slot the item's empty line is about to
            // take.
            Int(self, Menus_mi_Box5TextSlot) = Int(self, Menus_mi_TextSlot);
        }
        // Types 1 to 3 get a legend line on the title's visual. It takes a slot but does not move
        // the position, so it lies at the same height as the first item.
        if (type >= 1 && type <= 3) {
            const MATH_tdst_Vector words = TextRefWords(legend);
            const MATH_tdst_Vector offset{-0.8f, 0.0f, 0.0f};
            AI_EvalFunc_SEQVisualKeyframeAdd_C(box_owner, Int(self, Menus_mi_TitleVisual), &words,
                                               Int(self, Menus_mi_TextSlot), -1, 2, int32_t(kLineColour),
                                               int32_t(kLineColour), &Position(self), &offset);
            ++Int(self, Menus_mi_TextSlot);
        }
        for (int32_t i = 0; i < items_of[type]; ++i) {
            int32_t item = -1;
            Menus_fn_PageAddPlainToggle(me, &item, box_owner);
            if (type == 5) {
                Int(self, Menus_mi_Box5Item) = item;
                int32_t list = -1;
                // The only item of this box serves both answers: one condition sets answer 1, the
                // other answer 2.
                Menus_fn_ItemAddAnswerActions(me, &list, box_owner, m->CreateSetAnswerAction(Owner(box_owner), 1),
                                              m->CreateSetAnswerAction(Owner(box_owner), 2), item);
            } else if (type >= 1 && type <= 3) {
                int32_t list = -1;
                // The answers count from 1, so the three items of type 3 set 1, 2 and 3.
                Menus_fn_ItemAddSelectAction(me, &list, box_owner, m->CreateSetAnswerAction(Owner(box_owner), i + 1),
                                             item);
            }
        }
        Menus_fn_PageLinkToggles(me, box_owner);
        m->SetMessageBoxMenu(type, page);
        // Carries the next free slot over to the following box, because creating a page resets the
        // counter to the slot it is given.
        slot = Int(self, Menus_mi_TextSlot);
    }
}

}  // namespace

// Builds everything in one run and leaves the handles in the instance. Menus_trk_WireMenus reads
// those handles to attach the actions, so this track has to have run first.
int32_t Menus_trk_BuildPages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    ScriptMenuManager* m = Manager();
    if (!self || !m) return AI_C_CodeCompiledEnd;
    // May be null. The pages are built all the same, and only the message boxes and their owner
    // effect are left out.
    OBJ_tdst_GameObject* box_owner = Object(kRefBoxOwner);
    // A second build first removes the menus of the first.
    AI_EvalFunc_SEQPurge_C(me);
    if (box_owner) AI_EvalFunc_SEQPurge_C(box_owner);
    const uint32_t o = Owner(me);

    // The conditions, sounds and close action come before any page: the legend's back action and
    // the focus rings read their handles from the instance while the pages are built.
    Int(self, Menus_mi_SelectCondition) = AI_EvalFunc_SEQSlotCreateB_C(me, 0, 0);
    Int(self, Menus_mi_BackCondition) = AI_EvalFunc_SEQSlotCreateB_C(me, 0, 3);
    Int(self, Menus_mi_UpButton) = AI_EvalFunc_SEQSlotCreateB_C(me, 0, 12);
    Int(self, Menus_mi_UpStick) = AI_EvalFunc_SEQSlotCreateC_C(me, 0, 0, 0);
    Int(self, Menus_mi_DownButton) = AI_EvalFunc_SEQSlotCreateB_C(me, 0, 14);
    Int(self, Menus_mi_DownStick) = AI_EvalFunc_SEQSlotCreateC_C(me, 0, 0, 1);
    Int(self, Menus_mi_LeftButton) = AI_EvalFunc_SEQSlotCreateB_C(me, 0, 15);
    Int(self, Menus_mi_LeftStick) = AI_EvalFunc_SEQSlotCreateC_C(me, 0, 0, 2);
    Int(self, Menus_mi_RightButton) = AI_EvalFunc_SEQSlotCreateB_C(me, 0, 13);
    Int(self, Menus_mi_RightStick) = AI_EvalFunc_SEQSlotCreateC_C(me, 0, 0, 3);
    Int(self, Menus_mi_PauseCondition) = AI_EvalFunc_SEQSlotCreateB_C(me, 0, 9);
    Int(self, Menus_mi_CancelCondition) = AI_EvalFunc_SEQSlotCreateB_C(me, 0, 1);
    Int(self, Menus_mi_MoveSound) = m->CreatePlaySoundAction(o, kEffectFamily, 0xF00E0006u);
    Int(self, Menus_mi_SelectSound) = m->CreatePlaySoundAction(o, kEffectFamily, 0xF00E0005u);
    Int(self, Menus_mi_CloseAction) = m->CreateCloseMenuAction(o, 0, -1, 0);
    Int(self, Menus_mi_CloseSelectList) = ListOn(me, Int(self, Menus_mi_CloseAction), Int(self, Menus_mi_SelectSound),
                                                 {Int(self, Menus_mi_SelectCondition)});

    // The text references also have to be in place before the first page, since the legend lines
    // are taken from Menus_mt_LegendTexts during its creation.
    AI_TEXTRefMake(0x0B00411Fu, 0, &Text(self, Menus_mt_MenuTexts));
    AI_TEXTRefMake(0x0B0041CDu, 0, &Text(self, Menus_mt_OptionTexts));
    AI_TEXTRefMake(0x0B00449Cu, 0, &Text(self, Menus_mt_DebugTexts));
    AI_TEXTRefMake(0x0B00461Du, 0, &Text(self, Menus_mt_LegendTexts));
    AI_TEXTRefMake(0x0B008C4Eu, 0, &Text(self, Menus_mt_BoxTexts));

    const AI_TextRef menu_texts = Text(self, Menus_mt_MenuTexts);
    const AI_TextRef option_texts = Text(self, Menus_mt_OptionTexts);
    const AI_TextRef debug_texts = Text(self, Menus_mt_DebugTexts);

    // The pause menu.
    Int(self, Menus_mi_PausePage) = Page(me, menu_texts, {0, 20, 0.4f, 0.383333f, 0.066667f, 2});
    // With first slot 20 and one legend line, the title has slot 20, the legend 21 and these four
    // toggles 22 to 25.
    Int(self, Menus_mi_ResumeItem) = Toggle(me, Plus(menu_texts, 1));
    Int(self, Menus_mi_OptionsItem) = Toggle(me, Plus(menu_texts, 2));
    Int(self, Menus_mi_QuitItem) = Toggle(me, Plus(menu_texts, 3));
    Int(self, Menus_mi_DebugOpenItem) = Toggle(me, Plus(debug_texts, 16));
    Menus_fn_PageLinkToggles(me, me);

    // The options: the language only on the main menu's map.
    Int(self, Menus_mi_OptionsPage) = Page(me, option_texts, {0, 40, 0.4f, 0.383333f, 0.066667f, 3});
    Int(self, Menus_mi_SoundItem) = Toggle(me, Plus(option_texts, 1));
    Int(self, Menus_mi_TutorialsItem) = Toggle(me, Plus(option_texts, 45));
    Int(self, Menus_mi_CameraItem) = Toggle(me, Plus(option_texts, 3));
    Int(self, Menus_mi_PadItem) = Toggle(me, Plus(option_texts, 4));
    // -1 marks the item as absent. The wiring tests for it before linking an action, so it has to
    // be reset on each build, whatever an earlier one left here.
    Int(self, Menus_mi_LanguageItem) = -1;
    const int32_t* map = GameStateWord(GameState_mk_CurrentMap);
    if (map && *map == Menus_C_MainMenuMap) Int(self, Menus_mi_LanguageItem) = Toggle(me, Plus(option_texts, 5));
    Menus_fn_PageLinkToggles(me, me);

    // The language page: one item per language of the text system.
    Int(self, Menus_mi_LanguagePage) = Page(me, Plus(option_texts, 5), {0, 0, 0.4f, 0.383333f, 0.066667f, 5});
    const int32_t languages = TEXT_GetLanguageCount();
    for (int32_t i = 0; i < languages; ++i) {
        // The names follow each other from entry 39, so the third language uses entry 41.
        const int32_t item = Toggle(me, Plus(option_texts, 39 + i));
        // The array is written for the first five languages only, and the wiring loop stops at the
        // same limit.
        if (i < 5) Elem(self, Menus_ai_LanguageItems, i) = item;
    }
    Menus_fn_PageLinkToggles(me, me);

    // The restart menu.
    Int(self, Menus_mi_RestartPage) = Page(me, Plus(menu_texts, 4), {0, 0, 0.4f, 0.383333f, 0.066667f, 2});
    Int(self, Menus_mi_RestartItem) = Toggle(me, Plus(menu_texts, 5));
    Int(self, Menus_mi_RestartQuitItem) = Toggle(me, Plus(menu_texts, 6));
    Menus_fn_PageLinkToggles(me, me);

    // The save slots: ten items with a second line each.
    Int(self, Menus_mi_TitleStyle) = 5;
    Int(self, Menus_mi_SlotPage) = Page(me, Plus(menu_texts, 10), {0, 0, 0.5f, 0.075f, 0.066667f, 3});
    const MATH_tdst_Vector second_offset{-0.8f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 10; ++i) {
        // The title is at x 0.5, the slot lines start at 0.1.
        Position(self).x = 0.1f;
        int32_t item = -1;
        // Taken before the toggle is added, since that moves the position down. The second text
        // would otherwise lie one line below its own item.
        const float line_y = Position(self).y;
        Menus_fn_PageAddPlainToggle(me, &item, me);
        Elem(self, Menus_ai_SlotItems, i) = item;
        const int32_t visual = Int(self, Menus_mi_LastVisual);
        Elem(self, Menus_ai_SlotVisuals, i) = visual;
        const MATH_tdst_Vector at{0.35f, line_y, 0.0f};
        int32_t& slot = Int(self, Menus_mi_TextSlot);
        if (slot < kTextSlots) {
            // The second text starts as a dash, and the visual's handle is kept in
            // Menus_ai_SlotVisuals.
            AI_EvalFunc_SEQVisualEffectAdd_C(me, visual, "-", slot, -1, kItemFlags, int32_t(kItemColour),
                                             int32_t(kLineColour), &at, &second_offset);
        }
        // Each save slot takes two text slots. After the title and two legend lines, item i has 3
        // + 2i and 4 + 2i, so the tenth ends at 22.
        ++slot;
    }
    Menus_fn_PageLinkToggles(me, me);

    // The message-box menus and their two effects.
    const int32_t backdrop = AI_EvalFunc_GFXCreate_C(me, 23, 11);
    // Stored before the boxes are built, because each box adds this effect and the owner effect to
    // its title visual.
    Int(self, Menus_mi_BoxBackdrop) = backdrop;
    AI_EvalFunc_GFXIntParamSet_C(me, backdrop, 23100, 2);
    AI_EvalFunc_GFXIntParamSet_C(me, backdrop, 23101, -3);
    AI_EvalFunc_GFXFloatParamSet_C(me, backdrop, 23000, 0.0f);
    AI_EvalFunc_GFXFloatParamSet_C(me, backdrop, 23001, 0.0f);
    AI_EvalFunc_GFXFloatParamSet_C(me, backdrop, 23002, 0.9f);
    AI_EvalFunc_GFXFloatParamSet_C(me, backdrop, 23003, 0.85f);
    AI_EvalFunc_GFXFlagsSet_C(me, backdrop, 0, 0);
    if (box_owner) {
        Int(self, Menus_mi_OwnerEffect) = AI_EvalFunc_GFXCreate_C(box_owner, 17, 10);
        AI_EvalFunc_GFXFlagsSet_C(box_owner, Int(self, Menus_mi_OwnerEffect), 0, 0);
    }
    BuildMessageBoxes(me, self, box_owner);
    return AI_C_CodeCompiledEnd;
}

// Runs in two steps. The first attaches the actions, creates the effects, starts the other tracks,
// marks the node and suspends with a delay of 0.5. The next run finds the mark and ends, so
// nothing is linked twice.
int32_t Menus_trk_WireMenus() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    uintptr_t* mark = AI_gpul_CurrentNodeHolder;
    if (mark && *mark == 1) return AI_C_CodeCompiledEnd;
    ScriptMenuManager* m = Manager();
    if (!self || !m) return AI_C_CodeCompiledEnd;
    const uint32_t o = Owner(me);
    AI_EvalFunc_MSGBoxEnable_C(me);
    int32_t list = -1;
    auto select = [&](int32_t item, int32_t action) {
        // Each call overwrites the shared list variable, so a list that is needed again has to be
        // taken from the return value.
        Menus_fn_ItemAddSelectAction(me, &list, me, action, item);
        return list;
    };
    // Resume only closes the menu: the pause watch resumes the game then.
    select(Int(self, Menus_mi_ResumeItem), m->CreateCloseMenuAction(o, 1, -1, 0));
    select(Int(self, Menus_mi_OptionsItem), m->CreateOpenMenuAction(o, Int(self, Menus_mi_OptionsPage), 0, 1));
    const int32_t quit = select(Int(self, Menus_mi_QuitItem), SendAction(me, me, 0, Menus_C_MainMenuMap));
    // The restart menu's quit item shares the list made for the pause menu, so both send message 0
    // with the main menu's map.
    AI_EvalFunc_SEQElemLinkC_C(Int(self, Menus_mi_RestartQuitItem), quit);
    select(Int(self, Menus_mi_RestartItem), SendAction(me, me, 6, 0));
    for (int32_t i = 0; i < 10; ++i) select(Elem(self, Menus_ai_SlotItems, i), SendAction(me, me, 20, i));
    // The item exists only when the pages were built on the main menu's map.
    if (Int(self, Menus_mi_LanguageItem) != -1) {
        select(Int(self, Menus_mi_LanguageItem), SendAction(me, me, 3, Int(self, Menus_mi_LanguagePage)));
    }
    const int32_t languages = TEXT_GetLanguageCount();
    for (int32_t i = 0; i < languages && i < 5; ++i) {
        select(Elem(self, Menus_ai_LanguageItems, i), SendAction(me, me, 1, i));
    }

    // The menu effect, the backdrop and the five objects' effects, hidden.
    const int32_t effect = AI_EvalFunc_GFXCreate_C(me, 17, 85);
    Int(self, Menus_mi_MenuEffect) = effect;
    AI_EvalFunc_GFXFlagsSet_C(me, effect, 0, 0);
    const int32_t backdrop = AI_EvalFunc_GFXCreate_C(me, 23, 93);
    Int(self, Menus_mi_BackdropEffect) = backdrop;
    AI_EvalFunc_GFXIntParamSet_C(me, backdrop, 23100, 4);
    AI_EvalFunc_GFXIntParamSet_C(me, backdrop, 23101, -2);
    AI_EvalFunc_GFXFloatParamSet_C(me, backdrop, 23000, 0.0f);
    AI_EvalFunc_GFXFloatParamSet_C(me, backdrop, 23001, 0.0f);
    AI_EvalFunc_GFXFloatParamSet_C(me, backdrop, 23002, 1.0f);
    AI_EvalFunc_GFXFloatParamSet_C(me, backdrop, 23003, 1.0f);
    AI_EvalFunc_GFXFloatParamSet_C(me, backdrop, 23005, 0.0f);
    AI_EvalFunc_GFXFlagsSet_C(me, backdrop, 0, 0);
    // Each object gets its own effect id, 87 to 91 by index. An object that is not live is skipped
    // without shifting the ids of the others.
    for (int32_t i = 0; i < 5; ++i) {
        OBJ_tdst_GameObject* holder = AI_pst_LiveObject(uint32_t(Elem(self, Menus_ao_EffectObjects, i)));
        if (!holder) continue;
        const int32_t id = AI_EvalFunc_GFXCreate_C(holder, 17, 87 + i);
        const MATH_tdst_Vector place{-0.576f, -14.0f, -0.714f};
        AI_EvalFunc_GFXVectorParamSet_C(holder, id, 17200, &place);
        AI_EvalFunc_GFXFlagsSet_C(holder, id, 8, 1);
        AI_EvalFunc_GFXFloatParamSet_C(holder, id, 17000, 1.0f);
        AI_EvalFunc_GFXFlagsSet_C(holder, id, 0, 0);
    }

    // Started last, when the menus have their actions and the effects exist. Either track is left
    // alone when its function is not found.
    if (AI_Function* watch = Function(kRefWatchPause)) AI_EvalFunc_AITrackCurChange_C(watch);
    if (AI_Function* messages = Function(kRefMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    if (mark) *mark = 1;
    AI_EvalFunc_AITrackDelaySet_C(0.5f);
    return AI_C_CodeSuspend;
}

int32_t Menus_trk_Cleanup() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    // The effect handles to destroy are kept in the instance, so without it the track ends at
    // once.
    if (!self) return AI_C_CodeCompiledEnd;
    for (int32_t i = 0; i < 3; ++i) AI_EvalFunc_GFXDestroy_C(me, Elem(self, Menus_ai_VolumeBars, i));
    AI_EvalFunc_GFXDestroy_C(me, Int(self, Menus_mi_BackdropEffect));
    AI_EvalFunc_GFXDestroy_C(me, Int(self, Menus_mi_MenuEffect));
    AI_EvalFunc_GFXDestroy_C(me, 80);
    AI_EvalFunc_SEQPurge_C(me);
    // The box menus belong to the box owner, not to this object, and need a purge of their own.
    if (OBJ_tdst_GameObject* box_owner = Object(kRefBoxOwner)) AI_EvalFunc_SEQPurge_C(box_owner);
    return AI_C_CodeCompiledEnd;
}
