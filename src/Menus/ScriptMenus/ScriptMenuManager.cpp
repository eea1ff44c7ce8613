/*
 * Keeps the script menus, items, visuals, fades, conditions and actions in slot tables; the
 * creating calls hand back a slot index, or -1 when an argument does not fit. Update reads the
 * fade clock, steps the menu on top of the stack and then the running fades, in that order.
 * Objects point at each other with raw pointers, so PurgeOwner has each one forgotten by its
 * holders before it is destroyed. Message boxes are ordinary menus registered per box type:
 * opening one fills its texts, opens its menu, lays it out and passes it to the front end, which
 * also supplies the answer.
 */
#include "Menus/ScriptMenus/ScriptMenuManager.h"

#include <algorithm>
#include <cstring>

#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Menus/FrontEnd/PCScriptBridge.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/VirtualMemory.h"

ScriptMenuManager* g_pScriptMenuManager = nullptr;

namespace {

// A closed menu left on the stack never becomes active: the settling of a
// new box gives up after this many steps.
constexpr int32_t kMaxSettleSteps = 64;
// Layout writes the two parameters below only to an effect of this type.
constexpr uint8_t kBoxEffectType = 23;
constexpr int32_t kBoxWidthParam = 23002;
constexpr int32_t kBoxHeightParam = 23003;

// Removes every occurrence, since the same object may have been added twice; the rest keep their
// order.
template <typename V, typename T>
void EraseAll(V& v, const T* p) {
    std::erase_if(v, [p](const auto* q) { return q == p; });
}

template <typename T>
void NullIf(T*& ref, const T* p) {
    if (ref == p) ref = nullptr;
}

// Copies the bit pattern instead of converting the value: 1.0f gives 0x3F800000, where a cast
// would give 1.
uint32_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Widens min and max by the element's entry as it stands on the screen.
void Extend(const ScriptMenuElement* e, MATH_tdst_Vector& lo_all, MATH_tdst_Vector& hi_all) {
    if (!e) return;
    auto* o = e->m_Object ? static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(e->m_Object)) : nullptr;
    TextObject2D* t = TXO_GetFromObject(o);
    const TextEntry* entry = t ? TXO_GetEntry(t, e->m_EntryIndex) : nullptr;
    // An empty entry must not widen the box, so it leaves both bounds as they were.
    if (!entry || entry->uw_Count == 0) return;
    int32_t lo[2], hi[2];
    TXO_GetRangeBounds(t, e->m_EntryIndex, 0, entry->uw_Count, lo, hi);
    // A screen size of 0 counts as 1, which keeps the divisions below defined.
    const float sx = t->uw_ScreenWidth ? static_cast<float>(t->uw_ScreenWidth) : 1.0f;
    const float sy = t->uw_ScreenHeight ? static_cast<float>(t->uw_ScreenHeight) : 1.0f;
    // The entry's position is a fraction of the screen, while the range bounds are in pixels; the
    // sums are done in pixels and divided back at the end.
    float px = entry->f_X * sx;
    float py = entry->f_Y * sy;
    const uint16_t flags = entry->uw_Flags;
    if (flags & TXO_C_Entry_VAlignMask) {
        const uint16_t h = flags & TXO_C_Entry_HAlignMask;
        if (h == 1) {
            // Centres the range on the entry's position. With bounds 10 to 110, a width of 1280
            // and f_X 0.5, px goes from 640 to 580, and the edges land at 590 and 690, which is 50
            // either side of 640.
            px -= static_cast<float>(lo[0] + hi[0]) / 2.0f;
        } else if (h == 2) {
            // Moves the range left by its whole width, so bounds starting at 0 end exactly at the
            // entry's position.
            px -= static_cast<float>(hi[0] - lo[0]);
        }
        if (flags & 0x04) {
            // Unlike the horizontal case this halves in integers: a sum of 7 shifts by 3 pixels,
            // not 3.5.
            py -= static_cast<float>(static_cast<int16_t>(lo[1] + hi[1]) / 2);
        } else if (flags & 0x08) {
            py -= static_cast<float>(static_cast<int16_t>(hi[1] - lo[1]));
        }
    }
    const float x0 = (static_cast<float>(lo[0]) + px) / sx, y0 = (static_cast<float>(lo[1]) + py) / sy;
    const float x1 = (static_cast<float>(hi[0]) + px) / sx, y1 = (static_cast<float>(hi[1]) + py) / sy;
    lo_all.x = std::min(lo_all.x, x0);
    lo_all.y = std::min(lo_all.y, y0);
    hi_all.x = std::max(hi_all.x, x1);
    hi_all.y = std::max(hi_all.y, y1);
}

}  // namespace

// ------------------------------------------------------------------ lifecycle
void ScriptMenuManager::Create() {
    if (!g_pScriptMenuManager) g_pScriptMenuManager = new ScriptMenuManager;
}

// The purge runs while the global pointer is still set, so code it reaches can still find the
// manager.
void ScriptMenuManager::Destroy() {
    if (!g_pScriptMenuManager) return;
    g_pScriptMenuManager->PurgeOwner(0);
    delete g_pScriptMenuManager;
    g_pScriptMenuManager = nullptr;
}

bool ScriptMenuManager::Exists() { return g_pScriptMenuManager != nullptr; }

// The clock is read once before anything moves, so the menu and the fades of one step share the
// same time. Only the top menu is stepped here. The result tells whether a menu is still on the
// stack after the step.
bool ScriptMenuManager::Update() {
    UpdateFadeClock();
    if (ScriptMenu* top = GetTopMenu()) top->Update();
    UpdateFades();
    return m_StackCount > 0;
}

// ------------------------------------------------------------------ tables
template <typename T>
int32_t ScriptMenuManager::Store(Table<T>& t, std::unique_ptr<T> p) {
    // The first empty slot is reused and the table grows only when there is none: with {A, empty,
    // C} the new object gets 1, with {A, B, C} it gets 3. Live objects never move to another
    // index, but the index of a destroyed one can come to mean a new object.
    auto free = std::find(t.begin(), t.end(), nullptr);
    // insert may reallocate, so the iterator has to be taken from its result.
    if (free == t.end()) free = t.insert(t.end(), nullptr);
    *free = std::move(p);
    return static_cast<int32_t>(free - t.begin());
}

// The null test matters: empty slots hold null too, and a null item would otherwise match the
// first of them.
int32_t ScriptMenuManager::SlotOf(const ScriptMenuItem* item) const {
    for (size_t i = 0; item && i < m_Items.size(); ++i) {
        if (m_Items[i].get() == item) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t ScriptMenuManager::CreateMenu(uint32_t owner) { return Store(m_Menus, std::make_unique<ScriptMenu>(owner)); }

int32_t ScriptMenuManager::CreateListMenu(uint32_t owner) {
    // The table type is named explicitly because deduction from the derived pointer would not
    // match m_Menus.
    return Store<ScriptMenu>(m_Menus, std::make_unique<ScriptListMenu>(owner));
}

int32_t ScriptMenuManager::CreateGridMenu(uint32_t owner, int32_t rows, int32_t columns) {
    return Store<ScriptMenu>(m_Menus, std::make_unique<ScriptGridMenu>(owner, rows, columns));
}

int32_t ScriptMenuManager::CreateItem(uint32_t owner) { return Store(m_Items, std::make_unique<ScriptMenuItem>(owner)); }

int32_t ScriptMenuManager::CreateVisual(uint32_t owner) {
    return Store(m_Visuals, std::make_unique<ScriptMenuVisual>(owner));
}

int32_t ScriptMenuManager::CreateFade(uint32_t owner, int32_t kind, int32_t start, int32_t end, float duration,
                                      float delay, float end_time) {
    if (kind != ScriptMenuFade::kAlpha && kind != ScriptMenuFade::kHighlight) return -1;
    // Clamped before narrowing: 300 becomes 255, where a bare cast would wrap it to 44.
    auto value = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    return Store(m_Fades, std::make_unique<ScriptMenuFade>(owner, static_cast<ScriptMenuFade::Kind>(kind),
                                                           value(start), value(end), duration, delay, end_time));
}

int32_t ScriptMenuManager::CreateButtonPressedCondition(uint32_t owner, int32_t input_off, int32_t button) {
    return Store(m_Conditions, std::make_unique<ScriptMenuCondition>(owner, ScriptMenuCondition::kButtonPressed,
                                                                     input_off, button, 0));
}

int32_t ScriptMenuManager::CreateButtonReleasedCondition(uint32_t owner, int32_t input_off, int32_t button) {
    return Store(m_Conditions, std::make_unique<ScriptMenuCondition>(owner, ScriptMenuCondition::kButtonReleased,
                                                                     input_off, button, 0));
}

int32_t ScriptMenuManager::CreateStickCondition(uint32_t owner, int32_t input_off, int32_t stick,
                                                int32_t direction) {
    // The last argument carries the direction; the two button kinds pass 0 there.
    return Store(m_Conditions, std::make_unique<ScriptMenuCondition>(owner, ScriptMenuCondition::kStick, input_off,
                                                                     stick, direction));
}

int32_t ScriptMenuManager::NewAction(std::unique_ptr<ScriptMenuAction> a) { return Store(m_Actions, std::move(a)); }

// Both actions must exist already, and the check comes before anything is stored, so a failed call
// takes no slot. The list only points at them: purging one removes it from the list.
int32_t ScriptMenuManager::CreateActionList(uint32_t owner, int32_t action_a, int32_t action_b) {
    ScriptMenuAction* a = GetAction(action_a);
    ScriptMenuAction* b = GetAction(action_b);
    if (!a || !b) return -1;
    auto list = std::make_unique<ScriptMenuAction>(owner, ScriptMenuAction::kList);
    list->m_SubActions = {a, b};
    return NewAction(std::move(list));
}

int32_t ScriptMenuManager::CreateFocusAction(uint32_t owner, int32_t item) {
    ScriptMenuItem* i = GetItem(item);
    if (!i) return -1;
    auto a = std::make_unique<ScriptMenuAction>(owner, ScriptMenuAction::kFocus);
    a->m_Item = i;
    return NewAction(std::move(a));
}

int32_t ScriptMenuManager::CreateNavigateAction(uint32_t owner) {
    return NewAction(std::make_unique<ScriptMenuAction>(owner, ScriptMenuAction::kNavigate));
}

int32_t ScriptMenuManager::CreateCloseMenuAction(uint32_t owner, int32_t chain, int32_t next_menu, int32_t value) {
    ScriptMenu* next = GetMenu(next_menu);
    // -1 is the valid way to ask for no following menu; any other index that finds no menu is
    // refused.
    if (next_menu != -1 && !next) return -1;
    auto a = std::make_unique<ScriptMenuAction>(owner, ScriptMenuAction::kClose);
    a->m_Chain = chain;
    a->m_Menu = next;
    a->m_Value = value;
    return NewAction(std::move(a));
}

int32_t ScriptMenuManager::CreateOpenMenuAction(uint32_t owner, int32_t menu, int32_t reset_focus, int32_t mode) {
    ScriptMenu* m = GetMenu(menu);
    if (!m) return -1;
    auto a = std::make_unique<ScriptMenuAction>(owner, ScriptMenuAction::kOpen);
    a->m_Menu = m;
    a->m_ResetFocus = reset_focus;
    a->m_Mode = mode;
    return NewAction(std::move(a));
}

int32_t ScriptMenuManager::CreateSendMessageAction(uint32_t owner, const AI_Message* message) {
    auto a = std::make_unique<ScriptMenuAction>(owner, ScriptMenuAction::kMessage);
    // The structure is copied into the action; with null the action keeps the message it was
    // constructed with.
    if (message) a->m_Message = *message;
    return NewAction(std::move(a));
}

int32_t ScriptMenuManager::CreatePlaySoundAction(uint32_t owner, int32_t family, uint32_t sound) {
    auto a = std::make_unique<ScriptMenuAction>(owner, ScriptMenuAction::kSound);
    a->m_Family = family;
    a->m_Sound = sound;
    return NewAction(std::move(a));
}

int32_t ScriptMenuManager::CreateSetAnswerAction(uint32_t owner, int32_t answer) {
    auto a = std::make_unique<ScriptMenuAction>(owner, ScriptMenuAction::kAnswer);
    a->m_Answer = answer;
    return NewAction(std::move(a));
}

// ------------------------------------------------------------------ stack
ScriptMenu* ScriptMenuManager::GetStackEntry(int32_t i) const {
    // Index 0 is the bottom of the stack; anything outside the used part gives null.
    return i >= 0 && i < m_StackCount ? m_Stack[static_cast<size_t>(i)] : nullptr;
}

// Returns false when the stack is full, and the caller must then leave the menu closed. The flag
// keeps a script that retries from filling the log.
bool ScriptMenuManager::Push(ScriptMenu* m) {
    if (m_StackCount >= kStackSize) {
        if (!m_bFullStackLogged) {
            PC_LogPrintf("[Error] ScriptMenuManager - The menu stack is full (%d menus): a menu stays closed\n",
                         kStackSize);
            m_bFullStackLogged = true;
        }
        return false;
    }
    m_Stack[static_cast<size_t>(m_StackCount++)] = m;
    return true;
}

void ScriptMenuManager::PopTop() {
    // The freed place is nulled, so no stale pointer stays above the count; on an empty stack
    // nothing happens.
    if (m_StackCount > 0) m_Stack[static_cast<size_t>(--m_StackCount)] = nullptr;
}

void ScriptMenuManager::ClearStack() {
    m_Stack.fill(nullptr);
    m_StackCount = 0;
}

// 0 is returned for slot 0 and also when there is no such menu or no focused item.
int32_t ScriptMenuManager::GetFocusedItemSlot(int32_t menu) const {
    const ScriptMenu* m = GetMenu(menu);
    const int32_t slot = m ? SlotOf(m->m_FocusedItem) : -1;
    return slot < 0 ? 0 : slot;
}

// ------------------------------------------------------------------ fades
void ScriptMenuManager::UpdateFadeClock() {
    // The watch starts on first use. Dividing ticks by ticks per microsecond leaves m_FadeTime in
    // microseconds.
    if (!m_FadeWatch.b_Running) m_FadeWatch.Reset();
    m_FadeTime = m_FadeWatch.GetElapsedTicks() / PCTimer_TicksPerMicrosecond();
}

void ScriptMenuManager::RemoveRunningFade(ScriptMenuFade* f) { EraseAll(m_RunningFades, f); }

void ScriptMenuManager::UpdateFades() {
    // From the last to the first: a fade that stops leaves the array.
    for (size_t i = m_RunningFades.size(); i-- > 0;) {
        // One update may remove more than one fade, so the index is checked again. With three
        // fades, if updating index 2 removes two, index 1 is past the end and is skipped, and
        // index 0 still runs.
        if (i < m_RunningFades.size()) m_RunningFades[i]->Update();
    }
}

// ------------------------------------------------------------------ purge
void ScriptMenuManager::ResetBoxes() {
    // The id counter is not reset, so the next box does not repeat an id just given out.
    m_CurrentBoxId = 0;
    m_BoxFlags = 0;
    m_BoxMenus.fill(nullptr);
    for (auto& texts : m_BoxTexts) texts.fill(nullptr);
    m_BoxEffectIds.fill(0);
}

void ScriptMenuManager::Forget(ScriptMenu* m) {
    // The index stays put after a removal because the next entry has moved into it. Removing M
    // from {A, M, B} copies B down to give {A, B, B}, then nulls the last place. A menu stacked
    // twice loses both entries.
    for (int32_t i = 0; i < m_StackCount;) {
        if (m_Stack[static_cast<size_t>(i)] == m) {
            std::copy(m_Stack.begin() + i + 1, m_Stack.begin() + m_StackCount, m_Stack.begin() + i);
            m_Stack[static_cast<size_t>(--m_StackCount)] = nullptr;
        } else {
            ++i;
        }
    }
    for (auto& b : m_BoxMenus) NullIf(b, m);
    for (auto& other : m_Menus) {
        // Slots emptied earlier, perhaps by the same purge, hold null; the other overloads test
        // for this too.
        if (!other) continue;
        NullIf(other->m_Parent, m);
        NullIf(other->m_NextMenu, m);
    }
    // Actions that open or close to this menu survive, but without a target.
    for (auto& a : m_Actions) {
        if (a) NullIf(a->m_Menu, m);
    }
}

void ScriptMenuManager::Forget(ScriptMenuCondition* c) {
    for (auto& a : m_Actions) {
        if (a) EraseAll(a->m_Conditions, c);
    }
}

void ScriptMenuManager::Forget(ScriptMenuAction* action) {
    for (auto& m : m_Menus) {
        if (m) EraseAll(m->m_Actions, action);
    }
    for (auto& i : m_Items) {
        if (i) EraseAll(i->m_Actions, action);
    }
    for (auto& a : m_Actions) {
        if (a) EraseAll(a->m_SubActions, action);
    }
}

void ScriptMenuManager::Forget(ScriptMenuItem* item) {
    for (auto& m : m_Menus) {
        if (!m) continue;
        for (auto& list : m->m_ItemLists) EraseAll(list, item);
        NullIf(m->m_DefaultItem, item);
        NullIf(m->m_FocusedItem, item);
        // Lets list and grid menus drop the item from their rows or cells, after the shared
        // records above have let go of it.
        m->ForgetItem(item);
    }
    for (auto& a : m_Actions) {
        if (a) NullIf(a->m_Item, item);
    }
}

void ScriptMenuManager::Forget(ScriptMenuFade* f) {
    for (auto& m : m_Menus) {
        if (m) {
            for (auto& list : m->m_TransitionFades) EraseAll(list, f);
        }
    }
    for (auto& i : m_Items) {
        if (i) {
            for (auto& list : i->m_StateFades) EraseAll(list, f);
        }
    }
    // Stops the fade while it still exists; the purge destroys it right after this returns.
    f->Cancel();
}

void ScriptMenuManager::Forget(ScriptMenuVisual* v) {
    for (auto& i : m_Items) {
        if (!i) continue;
        NullIf(i->m_Visual, v);
        NullIf(i->m_SecondVisual, v);
    }
    for (auto& f : m_Fades) {
        if (f) EraseAll(f->m_Targets, v);
    }
    for (auto& texts : m_BoxTexts) {
        for (auto& t : texts) {
            // The box texts point at elements the visual owns, so each element is compared, and
            // this has to happen before the visual is destroyed.
            for (const auto& e : v->m_Elements) NullIf(t, e.get());
        }
    }
}

// Destroys everything belonging to one owner, or everything there is when owner is 0. The stack
// and the box menus are dealt with first because both tests read m_Owner from menus that the table
// purge then destroys.
void ScriptMenuManager::PurgeOwner(uint32_t owner) {
    auto owned = [owner](const auto& p) { return p && (owner == 0 || p->m_Owner == owner); };
    // 1. The stack keeps the others' menus in their order.
    if (owner == 0) {
        ClearStack();
    } else {
        int32_t kept = 0;
        // Compacts in place: kept never passes i, so no entry is overwritten before it is read.
        // Purging owner 1 from menus owned by {1, 2, 1} leaves the single menu of owner 2 at the
        // bottom.
        for (int32_t i = 0; i < m_StackCount; ++i) {
            ScriptMenu* m = m_Stack[static_cast<size_t>(i)];
            if (!owned(m)) m_Stack[static_cast<size_t>(kept++)] = m;
        }
        for (int32_t i = kept; i < m_StackCount; ++i) m_Stack[static_cast<size_t>(i)] = nullptr;
        m_StackCount = kept;
    }
    // 2. A box menu of the owner's takes the whole box state with it.
    if (std::any_of(m_BoxMenus.begin(), m_BoxMenus.end(), [&](const ScriptMenu* m) { return owned(m); })) {
        // Has to come before the menus are purged, as forgetting a menu nulls its entry in
        // m_BoxMenus and the test would then find nothing.
        ResetBoxes();
    }
    // 3. Each table in turn; what others hold of a destroyed object goes too.
    auto purge = [&](auto& table) {
        for (auto& p : table) {
            if (!owned(p)) continue;
            // The table's type picks the Forget overload. It needs a live object, hence before the
            // reset.
            Forget(p.get());
            p.reset();
        }
        // A purge for one owner leaves empty slots so that other owners' indices stay valid. Only
        // a full purge drops the slots, and indices then start from 0 again.
        if (owner == 0) table.clear();
    };
    purge(m_Menus);
    purge(m_Conditions);
    purge(m_Actions);
    purge(m_Items);
    purge(m_Fades);
    purge(m_Visuals);
    if (owner == 0) {
        m_Menus.shrink_to_fit();
        m_Conditions.shrink_to_fit();
        m_Actions.shrink_to_fit();
        m_Items.shrink_to_fit();
        m_Fades.shrink_to_fit();
        m_Visuals.shrink_to_fit();
        m_RunningFades.clear();
        m_RunningFades.shrink_to_fit();
    }
}

// ------------------------------------------------------------------ message boxes
void ScriptMenuManager::SetMessageBoxMenu(int32_t type, int32_t menu) {
    // Binds a menu to a box type and caches the elements its texts go to. An index without a menu
    // unbinds the type.
    if (type < 0 || type >= kBoxTypes) return;
    const auto t = static_cast<size_t>(type);
    ScriptMenu* m = GetMenu(menu);
    m_BoxMenus[t] = m;
    auto& texts = m_BoxTexts[t];
    texts.fill(nullptr);
    if (!m) return;
    auto element = [](const ScriptMenuItem* i, int32_t n) {
        return i && i->m_Visual ? i->m_Visual->GetElement(n) : nullptr;
    };
    // The first item of list 1 supplies the message (element 0), the frame (element 1) and the
    // effect id.
    if (!m->m_ItemLists[1].empty()) {
        const ScriptMenuItem* first = m->m_ItemLists[1].front();
        texts[kMessage] = element(first, 0);
        texts[kFrame] = element(first, 1);
        m_BoxEffectIds[t] = first->m_Visual ? first->m_Visual->GetEffectId(0) : 0;
    }
    const auto& choices = m->m_ItemLists[0];
    // The first three items of list 0 supply the choices. With two items the third choice stays
    // null and is skipped later on. kChoice1 to kChoice3 must stay consecutive.
    for (size_t c = 0; c < 3 && c < choices.size(); ++c) texts[kChoice1 + c] = element(choices[c], 0);
}

void ScriptMenuManager::SetBoxTexts(int32_t type, const char* message, const char* c1, const char* c2,
                                    const char* c3) {
    auto& texts = m_BoxTexts[static_cast<size_t>(type)];
    // Indexed by the same constants as the elements, so this order must follow kMessage to
    // kChoice3. The type is not checked here; the caller has to have done so.
    const char* values[] = {message, c1, c2, c3};
    for (int32_t i = kMessage; i <= kChoice3; ++i) {
        ScriptMenuElement* e = texts[static_cast<size_t>(i)];
        if (!e) continue;
        e->SetText(values[i]);
    }
}

void ScriptMenuManager::OpenBoxMenu(ScriptMenu* m, uint16_t id, ScriptMenu* parent) {
    if (!m) return;
    // Set before Open, so that the menu already counts as a box menu while it opens.
    m->m_BoxId = id;
    m->Open(1, 0, parent);
}

// Returns the new box's id, or 0 for a type out of range. A type without a menu still gets an id
// and is still passed to the front end.
uint16_t ScriptMenuManager::OpenMessageBox(const char* message, int32_t type, int32_t default_choice,
                                           const char* choice1, const char* choice2, const char* choice3) {
    if (type < 0 || type >= kBoxTypes) return 0;
    ScriptMenu* m = m_BoxMenus[static_cast<size_t>(type)];
    // 0 means "no box" to the menus and the front end: the count skips it.
    if (++m_BoxIdCounter == 0) m_BoxIdCounter = 1;
    // The id after 65535 is therefore 1.
    const uint16_t id = m_BoxIdCounter;
    if (type == kModalBox) {
        // A modal box leaves m_CurrentBoxType and m_CurrentBoxId alone: they describe the box it
        // interrupts, and CloseMessageBox reopens that one from them.
        m_BoxFlags |= kModalPending;
        if (m_CurrentBoxType != kNoBox) {
            if (ScriptMenu* top = GetTopMenu()) top->Close(0, nullptr, 1);
        }
    } else {
        // Must come before the two assignments, since closing can set the current type back to
        // kNoBox.
        CloseMessageBox(0);
        m_CurrentBoxType = type;
        m_CurrentBoxId = id;
    }
    // Lets the menus finish their transitions before the new box goes on top, with the same
    // sequence as Update. It ends early once the top menu is active, the stack is empty or a modal
    // box is shown.
    for (int32_t step = 0; step < kMaxSettleSteps; ++step) {
        ScriptMenu* top = GetTopMenu();
        if (!top || top->IsActive(false) || IsModalBoxShown()) break;
        UpdateFadeClock();
        top->Update();
        UpdateFades();
    }
    m_BoxFlags |= kBoxShown;
    SetBoxTexts(type, message, choice1, choice2, choice3);
    if (m) {
        // The default has to be chosen before the menu opens, because it opens with its focus
        // reset requested.
        m->SelectDefault(static_cast<uint32_t>(default_choice));
        OpenBoxMenu(m, id, IsModalBoxShown() ? GetTopMenu() : nullptr);
    }
    // Measures the texts, so it has to follow SetBoxTexts.
    Layout(type);
    int32_t choices = 0;
    // Null and empty choices are not counted: "Yes", "No" and "" give 2.
    for (const char* c : {choice1, choice2, choice3}) choices += c && *c;
    PCMenu_OpenScriptBox(id, message, choices);
    return id;
}

// The argument is not used and the result is 0 on every path.
int32_t ScriptMenuManager::CloseMessageBox(int32_t) {
    m_BoxFlags &= ~kBoxShown;
    // A top menu without a box id is an ordinary menu and stays open.
    if (ScriptMenu* top = GetTopMenu(); top && top->m_BoxId) {
        top->Close(0, nullptr, 1);
        top->m_BoxId = 0;
    }
    // With no modal box pending, the current box is forgotten and the texts of all box types are
    // emptied.
    if (!(m_BoxFlags & kModalPending)) {
        m_CurrentBoxType = kNoBox;
        for (auto& texts : m_BoxTexts) {
            for (ScriptMenuElement* e : texts) {
                if (e) e->SetText(nullptr);
            }
        }
        return 0;
    }
    // The modal box goes: the box it interrupted comes back with its id.
    m_BoxFlags &= ~kModalPending;
    // The interrupted box's texts were not cleared on this path, so its menu only needs reopening
    // and laying out again.
    if (m_CurrentBoxType != kNoBox) {
        m_BoxFlags |= kBoxShown;
        OpenBoxMenu(m_BoxMenus[static_cast<size_t>(m_CurrentBoxType)], m_CurrentBoxId, GetTopMenu());
        Layout(m_CurrentBoxType);
    }
    return 0;
}

// Both arguments are ignored: an answer only closes the box, and its value is read from the front
// end.
void ScriptMenuManager::SetMessageBoxAnswer(ScriptMenu*, int32_t) { CloseMessageBox(0); }

int32_t ScriptMenuManager::GetMessageBoxAnswer() const { return PCMenu_GetScriptBoxAnswer(); }

// Centres the texts vertically, then fits the frame and the background effect around them.
// Positions and sizes are fractions of the screen.
void ScriptMenuManager::Layout(int32_t type) {
    if (type < 0 || type >= kBoxTypes) return;
    const auto t = static_cast<size_t>(type);
    const auto& texts = m_BoxTexts[t];
    // Both bounds start at the screen's centre, so a box without text gives a zero shift, and the
    // measured area always includes the centre.
    MATH_tdst_Vector lo{0.5f, 0.5f, 0.0f}, hi{0.5f, 0.5f, 0.0f};
    for (int32_t i = kMessage; i <= kChoice3; ++i) Extend(texts[static_cast<size_t>(i)], lo, hi);
    // Texts spanning 0.3 to 0.5 have their middle at 0.4 and move by +0.1.
    const MATH_tdst_Vector dy{0.0f, 0.5f - (lo.y + hi.y) * 0.5f, 0.0f};
    for (int32_t i = kMessage; i <= kChoice3; ++i) {
        if (ScriptMenuElement* e = texts[static_cast<size_t>(i)]) e->MoveBy(dy);
    }
    const uint16_t effect = m_BoxEffectIds[t];
    if (!effect) return;
    // The text's width plus a margin, held between 0.5 and 0.9: text from 0.2 to 0.8 gives 0.7,
    // while text from 0.4 to 0.6 would give 0.3 and is raised to 0.5. The height has only an upper
    // limit.
    const float w = std::clamp(hi.x - lo.x + 0.1f, 0.5f, 0.9f);
    const float h = std::min(hi.y - lo.y + 0.133334f, 0.85f);
    if (ScriptMenuElement* frame = texts[kFrame]) {
        // Half the size plus 0.5 is the far edge of a centred box, and half the margin is then
        // taken off. For w = 0.7 that is 0.85 - 0.05 = 0.8, the right edge of text that spans 0.2
        // to 0.8.
        frame->SetPosition({(w + 1.0f) * 0.5f - 0.05f, (h + 1.0f) * 0.5f - 0.066667f, 0.0f});
    }
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!world) return;
    EffectRecord** list =
        GFX_ListOfId(&world->pst_SceneEffects, &world->pst_ScreenEffects, &world->pst_LateEffects, effect);
    const EffectRecord* e = GFX_SelectById(list, effect);
    // The id may match no effect or one of another type, to which these parameters do not belong.
    if (!e || e->uc_Type != kBoxEffectType) return;
    // The parameter is passed as an integer holding the float's bits, so both sizes go through
    // FloatBits.
    GFX_SetFloatParam(list, effect, kBoxWidthParam, FloatBits(w));
    GFX_SetFloatParam(list, effect, kBoxHeightParam, FloatBits(h));
}
