// Stand-in of the script menu manager and of the front end's script-menu
// hand-over: tables, owners, the open-menu stack and the message boxes, with
// every transition completed at once. The menus issue replaces it.

#include "Interim/MenuHooks.h"
#include "Menus/FrontEnd/PCScriptBridge.h"

#include "Interim/Hooks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "Interim/Trace.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"

namespace {

// A copy in engine memory, so that scripts can be given its address.
class EngineText {
public:
    // The length counts the terminator, so an empty string still gets a block of one byte. The
    // text must not be null, because strlen reads it at once; ScriptListMenu_AddEntry passes "" in
    // place of null.
    explicit EngineText(const char* s) {
        const size_t n = std::strlen(s) + 1;
        p_ = static_cast<char*>(OBJ_p_Alloc(n));
        std::memcpy(p_, s, n);
    }
    // Takes the block over and leaves the source null, so its destructor frees nothing. The block
    // itself doesn't move, so an address given out by c_str() stays good when the entries vector
    // grows.
    EngineText(EngineText&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    // Swapping hands the old block to the source, which frees it when it is destroyed. Erasing A
    // from A, B, C swaps A along to the last place, where the vector destroys it.
    EngineText& operator=(EngineText&& o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~EngineText() {
        if (p_) OBJ_Free(p_);
    }
    const char* c_str() const { return p_; }
    // Needs a live text: a moved-from object holds null, which strcmp can't take.
    bool operator==(const char* s) const { return std::strcmp(p_, s) == 0; }

private:
    char* p_;
};

}  // namespace

// Element order matters: list menus write their row text into the last element, and
// ScriptMenuVisual_SetLastTextRef looks for the last reference.
struct ScriptMenuVisual {
    struct Element {
        int32_t kind = 0;  // 0 text, 1 text reference
        std::string text;
        // Tells a text that was null from one that is empty; ScriptMenuVisual_GetElementText gives
        // null for the first and "" for the second.
        bool has_text = false;
        uint32_t key = 0xFFFFFFFFu, index = 0;
    };
    uint32_t owner = 0;
    std::vector<Element> elements;
    std::vector<uint16_t> effects;
};

// Visuals, actions and fades are held as slot numbers and not as pointers, so each use must go
// through a table lookup that can come back null.
struct ScriptMenuItem {
    uint32_t owner = 0;
    // -1 names no slot, so the lookup gives null until a visual is set.
    int32_t visual = -1, second_visual = -1;
    std::vector<int32_t> actions;
    std::array<std::vector<int32_t>, 8> fades;
    bool highlighted = false;
    uint32_t colour = 0;
};

// Items in lists and cells, actions and fades are slot numbers, while the default item, the
// focused item and the parent are plain pointers that own nothing.
struct ScriptMenu {
    uint32_t owner = 0;
    int32_t kind = ScriptMenu_C_Plain;
    // ScriptMenu_Open stores 2 and ScriptMenu_Close stores 0, with no step between.
    // ScriptMenu_IsActive also knows 4, as suspended.
    int32_t state = 0;
    // List 0 supplies the default item and the rows of a list menu; list 1 only keeps its slots.
    std::array<std::vector<int32_t>, 2> lists;
    std::vector<int32_t> actions;
    std::array<std::vector<int32_t>, 4> fades;
    ScriptMenuItem* default_item = nullptr;
    ScriptMenuItem* focused = nullptr;
    ScriptMenu* parent = nullptr;
    // Nonzero while the menu serves a message box. ScriptMenuManager_CloseMessageBox leaves a top
    // menu with 0 here alone.
    uint16_t box_id = 0;
    // List menus.
    std::vector<EngineText> entries;
    // selected indexes the entries, and focus_row is how many rows below the first visible one the
    // selection sits, so the first visible entry is selected - focus_row.
    int32_t selected = 0, focus_row = 0;
    // Grid menus: rows, columns and rows x columns cells of item slots.
    int32_t rows = 0, columns = 0;
    // Stored row by row: cell (x, y) is at x + y * columns, and -1 marks an empty cell.
    std::vector<int32_t> cells;
};

// The kind string decides what the values mean and in which order they stand: "close" has chain,
// next menu and value, while "open" has menu, reset_focus and mode. sub_actions belong to "list"
// and message to "message".
struct ScriptMenuAction {
    uint32_t owner = 0;
    std::string kind;
    std::vector<int32_t> values;
    std::vector<int32_t> sub_actions, conditions;
    AI_Message message{};
};

struct ScriptMenuCondition {
    uint32_t owner = 0;
    int32_t kind = 0;  // 0 button pressed, 1 stick, 2 button released
    // Input offset and button for the button kinds; input offset, stick and direction for the
    // stick kind.
    std::vector<int32_t> values;
};

// Only the kind is kept. The range and times given at creation go to the call log alone.
struct ScriptMenuFade {
    uint32_t owner = 0;
    int32_t kind = 0;
};

namespace {

// The index is the slot number that scripts hold, and a null entry is a free slot. Each element
// has its own allocation, so the plain pointers in the stack, the box menus and the focus stay
// good when a table grows.
template <typename T>
using Table = std::vector<std::unique_ptr<T>>;

struct Manager {
    Table<ScriptMenu> menus;
    Table<ScriptMenuCondition> conditions;
    Table<ScriptMenuAction> actions;
    Table<ScriptMenuItem> items;
    Table<ScriptMenuFade> fades;
    Table<ScriptMenuVisual> visuals;
    // Bottom to top, without ownership: a menu must leave the stack before its table entry is
    // freed.
    std::vector<ScriptMenu*> stack;
    // The menu registered for each box type, null where there is none.
    std::array<ScriptMenu*, ScriptMenu_C_BoxTypes> box_menus{};
    uint16_t current_box_id = 0, box_counter = 0;
    // 0x08 is set when a box opens and cleared when one closes; 0x10 is set while a box of type 4
    // lies over whatever was there before.
    uint32_t box_flags = 0;
    // A value of ScriptMenu_C_BoxTypes, one past the last valid type, means that no ordinary box
    // is current.
    int32_t current_box_type = ScriptMenu_C_BoxTypes;
};

// Never destroyed: list entries live in engine memory, gone at exit.
Manager& g = *new Manager;

// A null text is recorded as "", so the log can't tell the two apart. Most callers log before they
// check their arguments, so a call that ends up doing nothing still appears.
void Log(const char* name, std::vector<int64_t> args = {}, const char* text = nullptr) {
    Interim_Trace(name);
    Interim_MenuCalls().push_back({name, std::move(args), text ? text : ""});
}

// Gives null for a negative slot, one past the end and one that has been emptied, so callers need
// just one check.
template <typename T>
T* At(const Table<T>& t, int32_t slot) {
    return slot >= 0 && static_cast<size_t>(slot) < t.size() ? t[static_cast<size_t>(slot)].get() : nullptr;
}

// Reuses the lowest free slot and appends only when there is none: with slots 0 and 2 taken and 1
// empty, the result is 1. Storing a null pointer leaves the slot free, so the next call returns
// the same number.
template <typename T>
int32_t Store(Table<T>& t, std::unique_ptr<T> p) {
    auto free = std::find(t.begin(), t.end(), nullptr);
    // insert may move the table's storage, so the iterator it returns has to replace the old one.
    if (free == t.end()) free = t.insert(t.end(), nullptr);
    *free = std::move(p);
    return static_cast<int32_t>(free - t.begin());
}

// A linear search by address. Null gives -1 even though free slots hold null too, which is why p
// is tested.
template <typename T>
int32_t SlotOf(const Table<T>& t, const T* p) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (p && t[i].get() == p) return static_cast<int32_t>(i);
    }
    return -1;
}

// Each element type needs an owner field, since ScriptMenuManager_PurgeOwner selects by it.
template <typename T>
std::unique_ptr<T> Made(uint32_t owner) {
    auto p = std::make_unique<T>();
    p->owner = owner;
    return p;
}

// The returned slot is always filled, so the factories below may index the table with it without a
// check.
int32_t NewAction(uint32_t owner, const char* kind, std::vector<int32_t> values) {
    auto a = Made<ScriptMenuAction>(owner);
    a->kind = kind;
    a->values = std::move(values);
    return Store(g.actions, std::move(a));
}

int32_t NewCondition(uint32_t owner, int32_t kind, std::vector<int32_t> values) {
    auto c = Made<ScriptMenuCondition>(owner);
    c->kind = kind;
    c->values = std::move(values);
    return Store(g.conditions, std::move(c));
}

// Removes the menu wherever it stands in the stack, not only at the top, and does nothing if it
// isn't there.
void Pop(ScriptMenu* m) { std::erase(g.stack, m); }

}  // namespace

std::vector<Interim_MenuCall>& Interim_MenuCalls() {
    // Kept apart from the manager, so replacing the manager doesn't touch the log.
    static std::vector<Interim_MenuCall> calls;
    return calls;
}


void Interim_ScriptMenuReset() {
    // Assigning a fresh manager frees all elements, so pointers from earlier lookups are dead
    // afterwards. List entries go back through OBJ_Free, so engine memory must still be up.
    g = Manager{};
    Interim_MenuCalls().clear();
}

bool ScriptMenuManager_Exists() { return true; }

void ScriptMenuManager_Create() { Interim_Trace("ScriptMenuManager_Create"); }

// Engine close: everything goes, before the engine's memory does.
void ScriptMenuManager_Destroy() {
    Interim_Trace("ScriptMenuManager_Destroy");
    // Unlike Interim_ScriptMenuReset, this keeps the call log.
    g = Manager{};
}

// A pointer from these lookups stays good while other elements are added, but not past a purge of
// its owner or a reset.
ScriptMenu* ScriptMenuManager_GetMenu(int32_t slot) { return At(g.menus, slot); }
ScriptMenuItem* ScriptMenuManager_GetItem(int32_t slot) { return At(g.items, slot); }
ScriptMenuAction* ScriptMenuManager_GetAction(int32_t slot) { return At(g.actions, slot); }
ScriptMenuCondition* ScriptMenuManager_GetCondition(int32_t slot) { return At(g.conditions, slot); }
ScriptMenuFade* ScriptMenuManager_GetFade(int32_t slot) { return At(g.fades, slot); }
ScriptMenuVisual* ScriptMenuManager_GetVisual(int32_t slot) { return At(g.visuals, slot); }

// ------------------------------------------------ factories
int32_t ScriptMenuManager_CreateMenu(uint32_t owner) {
    const int32_t slot = Store(g.menus, Made<ScriptMenu>(owner));
    Log("ScriptMenuManager_CreateMenu", {slot});
    return slot;
}

int32_t ScriptMenuManager_CreateListMenu(uint32_t owner) {
    auto m = Made<ScriptMenu>(owner);
    m->kind = ScriptMenu_C_List;
    const int32_t slot = Store(g.menus, std::move(m));
    Log("ScriptMenuManager_CreateListMenu", {slot});
    return slot;
}

int32_t ScriptMenuManager_CreateGridMenu(uint32_t owner, int32_t rows, int32_t columns) {
    auto m = Made<ScriptMenu>(owner);
    m->kind = ScriptMenu_C_Grid;
    // Negative sizes become 0 before the conversion to size_t, which would otherwise turn them
    // into huge counts. The log still gets the sizes as asked.
    m->rows = std::max(rows, 0);
    m->columns = std::max(columns, 0);
    // 2 rows of 3 columns give six cells, all empty.
    m->cells.assign(static_cast<size_t>(m->rows) * static_cast<size_t>(m->columns), -1);
    const int32_t slot = Store(g.menus, std::move(m));
    Log("ScriptMenuManager_CreateGridMenu", {slot, rows, columns});
    return slot;
}

int32_t ScriptMenuManager_CreateItem(uint32_t owner) {
    const int32_t slot = Store(g.items, Made<ScriptMenuItem>(owner));
    Log("ScriptMenuManager_CreateItem", {slot});
    return slot;
}

int32_t ScriptMenuManager_CreateVisual(uint32_t owner) {
    const int32_t slot = Store(g.visuals, Made<ScriptMenuVisual>(owner));
    Log("ScriptMenuManager_CreateVisual", {slot});
    return slot;
}

int32_t ScriptMenuManager_CreateFade(uint32_t owner, int32_t kind, int32_t start, int32_t end, float duration,
                                     float delay, float end_time) {
    std::unique_ptr<ScriptMenuFade> f;
    // For another kind f stays null, so the returned slot remains free and the next fade created
    // gets the same number.
    if (kind == 0 || kind == 1) {
        f = Made<ScriptMenuFade>(owner);
        f->kind = kind;
    }
    const int32_t slot = Store(g.fades, std::move(f));
    // The log holds whole numbers, so times are recorded in thousandths and cut off: 0.25 becomes
    // 250.
    Log("ScriptMenuManager_CreateFade",
        {slot, kind, start, end, static_cast<int64_t>(duration * 1000.0f), static_cast<int64_t>(delay * 1000.0f),
         static_cast<int64_t>(end_time * 1000.0f)});
    return slot;
}

int32_t ScriptMenuManager_CreateButtonPressedCondition(uint32_t owner, int32_t input_off, int32_t button) {
    const int32_t slot = NewCondition(owner, 0, {input_off, button});
    Log("ScriptMenuManager_CreateButtonPressedCondition", {slot, input_off, button});
    return slot;
}

int32_t ScriptMenuManager_CreateButtonReleasedCondition(uint32_t owner, int32_t input_off, int32_t button) {
    const int32_t slot = NewCondition(owner, 2, {input_off, button});
    Log("ScriptMenuManager_CreateButtonReleasedCondition", {slot, input_off, button});
    return slot;
}

int32_t ScriptMenuManager_CreateStickCondition(uint32_t owner, int32_t input_off, int32_t stick, int32_t direction) {
    const int32_t slot = NewCondition(owner, 1, {input_off, stick, direction});
    Log("ScriptMenuManager_CreateStickCondition", {slot, input_off, stick, direction});
    return slot;
}

int32_t ScriptMenuManager_CreateActionList(uint32_t owner, int32_t action_a, int32_t action_b) {
    const int32_t slot = NewAction(owner, "list", {});
    // The two slots are kept as given, without a lookup.
    g.actions[static_cast<size_t>(slot)]->sub_actions = {action_a, action_b};
    Log("ScriptMenuManager_CreateActionList", {slot, action_a, action_b});
    return slot;
}

int32_t ScriptMenuManager_CreateFocusAction(uint32_t owner, int32_t item) {
    const int32_t slot = NewAction(owner, "focus", {item});
    Log("ScriptMenuManager_CreateFocusAction", {slot, item});
    return slot;
}

int32_t ScriptMenuManager_CreateNavigateAction(uint32_t owner) {
    const int32_t slot = NewAction(owner, "navigate", {});
    Log("ScriptMenuManager_CreateNavigateAction", {slot});
    return slot;
}

int32_t ScriptMenuManager_CreateCloseMenuAction(uint32_t owner, int32_t chain, int32_t next_menu, int32_t value) {
    const int32_t slot = NewAction(owner, "close", {chain, next_menu, value});
    Log("ScriptMenuManager_CreateCloseMenuAction", {slot, chain, next_menu, value});
    return slot;
}

int32_t ScriptMenuManager_CreateOpenMenuAction(uint32_t owner, int32_t menu, int32_t reset_focus, int32_t mode) {
    const int32_t slot = NewAction(owner, "open", {menu, reset_focus, mode});
    Log("ScriptMenuManager_CreateOpenMenuAction", {slot, menu, reset_focus, mode});
    return slot;
}

int32_t ScriptMenuManager_CreateSendMessageAction(uint32_t owner, const AI_Message* message) {
    const int32_t slot = NewAction(owner, "message", {});
    // The struct is copied into the action. With a null message the action keeps its zeroed one,
    // and the log shows id 0.
    if (message) g.actions[static_cast<size_t>(slot)]->message = *message;
    Log("ScriptMenuManager_CreateSendMessageAction", {slot, message ? message->i_Id : 0});
    return slot;
}

int32_t ScriptMenuManager_CreatePlaySoundAction(uint32_t owner, int32_t family, uint32_t sound) {
    const int32_t slot = NewAction(owner, "sound", {family, static_cast<int32_t>(sound)});
    Log("ScriptMenuManager_CreatePlaySoundAction", {slot, family, sound});
    return slot;
}

int32_t ScriptMenuManager_CreateSetAnswerAction(uint32_t owner, int32_t answer) {
    const int32_t slot = NewAction(owner, "answer", {answer});
    Log("ScriptMenuManager_CreateSetAnswerAction", {slot, answer});
    return slot;
}

// ------------------------------------------------ stack and boxes
ScriptMenu* ScriptMenuManager_GetTopMenu() { return g.stack.empty() ? nullptr : g.stack.back(); }

// An unknown menu or one without focus gives 0, the same result as a focused item in slot 0.
int32_t ScriptMenuManager_GetFocusedItemSlot(int32_t menu) {
    const ScriptMenu* m = At(g.menus, menu);
    const int32_t slot = m ? SlotOf(g.items, m->focused) : -1;
    return slot < 0 ? 0 : slot;
}

void ScriptMenuManager_SetMessageBoxMenu(int32_t type, int32_t menu) {
    Log("ScriptMenuManager_SetMessageBoxMenu", {type, menu});
    if (type < 0 || type >= ScriptMenu_C_BoxTypes) return;
    // Kept as a pointer, not as a slot. A slot that names no menu clears the registration for this
    // type.
    g.box_menus[static_cast<size_t>(type)] = At(g.menus, menu);
}

namespace {

// Without a registered menu nothing opens here, though the box still has its id and its front-end
// side. The focus is reset, so each box starts on its menu's default item.
void OpenBoxMenu(ScriptMenu* m, uint16_t id, ScriptMenu* parent) {
    if (!m) return;
    m->box_id = id;
    ScriptMenu_Open(m, 1, 0, parent);
}

}  // namespace

// Returns the new box id, or 0 for a type out of range. A box of type 4 is laid over the current
// one, which comes back later; other types replace it.
uint16_t ScriptMenuManager_OpenMessageBox(const char* message, int32_t type, int32_t default_choice,
                                          const char* choice1, const char* choice2, const char* choice3) {
    Log("ScriptMenuManager_OpenMessageBox", {type, default_choice}, message);
    if (type < 0 || type >= ScriptMenu_C_BoxTypes) return 0;
    ScriptMenu* m = g.box_menus[static_cast<size_t>(type)];
    const uint16_t id = ++g.box_counter;
    const bool modal = type == 4;
    if (modal) {
        g.box_flags |= 0x10;
        // The current box's type and id are left untouched, because
        // ScriptMenuManager_CloseMessageBox needs them to open that box again.
        if (g.current_box_type != ScriptMenu_C_BoxTypes && !g.stack.empty()) {
            ScriptMenu_Close(g.stack.back(), 0, nullptr, 1);
        }
    } else {
        // Must come before the two assignments below: closing resets the current type, or reads
        // the old type and id to bring back a covered box.
        ScriptMenuManager_CloseMessageBox(0);
        g.current_box_type = type;
        g.current_box_id = id;
    }
    // Set only now, because the close above clears this bit.
    g.box_flags |= 0x08;
    // The parent is looked up after the close above, so it is the menu that is now on top, or
    // null.
    OpenBoxMenu(m, id, modal ? ScriptMenuManager_GetTopMenu() : nullptr);
    int32_t choices = 0;
    // Counts the choices that are neither null nor empty: "Yes", "No" and null give 2.
    for (const char* c : {choice1, choice2, choice3}) choices += c && *c;
    PCMenu_OpenScriptBox(id, message, choices);
    return id;
}

// The id is only logged; what closes is the top menu, if it serves a box. Example: a type 2 box
// gets id 1 and a type 4 box then gets id 2. The first close ends box 2 and opens the type 2 menu
// again with id 1; the second close leaves no current box.
int32_t ScriptMenuManager_CloseMessageBox(int32_t id) {
    Log("ScriptMenuManager_CloseMessageBox", {id});
    g.box_flags &= ~0x08u;
    if (ScriptMenu* top = ScriptMenuManager_GetTopMenu(); top && top->box_id) {
        ScriptMenu_Close(top, 0, nullptr, 1);
        // The mark goes too, so that the same menu opened later as a normal menu isn't taken for a
        // box.
        top->box_id = 0;
    }
    if (!(g.box_flags & 0x10)) {
        g.current_box_type = ScriptMenu_C_BoxTypes;
    } else {
        // Cleared before the covered box returns, so that the next close ends that box and doesn't
        // bring it back again.
        g.box_flags &= ~0x10u;
        if (g.current_box_type != ScriptMenu_C_BoxTypes) {
            g.box_flags |= 0x08;
            OpenBoxMenu(g.box_menus[static_cast<size_t>(g.current_box_type)], g.current_box_id,
                        ScriptMenuManager_GetTopMenu());
        }
    }
    return 0;
}

// The answer is read from the front-end bridge, not from anything the manager stores.
int32_t ScriptMenuManager_GetMessageBoxAnswer() { return PCMenu_GetScriptBoxAnswer(); }

void ScriptMenuManager_PurgeOwner(uint32_t owner) {
    Log("ScriptMenuManager_PurgeOwner", {owner});
    // Works on both the tables' owning pointers and the plain pointers of the stack. An element
    // whose own owner is 0 goes only when everything is purged.
    auto owned = [owner](const auto& p) { return p && (owner == 0 || p->owner == owner); };
    // The stack and the box menus are handled before the tables, because the test reads the owner
    // from menus that the purge below frees.
    std::erase_if(g.stack, [&](ScriptMenu* m) { return owned(m); });
    // One owned box menu is enough to drop the registrations of all types, so the other owners'
    // box menus have to be set again too.
    if (std::any_of(g.box_menus.begin(), g.box_menus.end(), [&](ScriptMenu* m) { return owned(m); })) {
        g.current_box_id = 0;
        g.box_flags = 0;
        g.box_menus.fill(nullptr);
    }
    auto purge = [&](auto& table) {
        for (auto& p : table) {
            // Only empties the slot: removing it would shift the numbers that scripts hold for
            // later elements.
            if (owned(p)) p.reset();
        }
        // With nothing left to number, the table shrinks and slots start again at 0.
        if (owner == 0) table.clear();
    };
    purge(g.menus);
    purge(g.conditions);
    purge(g.actions);
    purge(g.items);
    purge(g.fades);
    purge(g.visuals);
}

// ------------------------------------------------ menus
int32_t ScriptMenu_GetKind(const ScriptMenu* m) { return m->kind; }
// Like the other functions that take an element, this reads it without a check, so callers must
// rule out a null lookup first.
int32_t ScriptMenu_GetState(const ScriptMenu* m) { return m->state; }
uint32_t ScriptMenu_GetOwner(const ScriptMenu* m) { return m->owner; }
bool ScriptMenu_IsOpen(const ScriptMenu* m) { return m->state != 0; }
bool ScriptMenu_IsActive(const ScriptMenu* m, bool include_suspended) {
    return m->state == 2 || (include_suspended && m->state == 4);
}
ScriptMenuItem* ScriptMenu_GetFocusedItem(const ScriptMenu* m) { return m->focused; }

void ScriptMenu_Open(ScriptMenu* m, int32_t reset_focus, int32_t mode, ScriptMenu* parent) {
    Log("ScriptMenu_Open", {SlotOf(g.menus, m), reset_focus, mode, SlotOf(g.menus, parent)});
    // A menu that is already open stays as it is, so it can't be on the stack twice, and a full
    // stack refuses the new one. The caller gets no sign of either. mode is only logged.
    if (m->state != 0 || static_cast<int32_t>(g.stack.size()) >= ScriptMenu_C_StackSize) return;
    m->parent = parent;
    g.stack.push_back(m);
    m->state = 2;
    // Closing keeps the focus, so reopening with reset_focus 0 returns to the item last focused. A
    // reset on a menu without a default item leaves no focus.
    if (!m->focused || reset_focus) m->focused = m->default_item;
    if (m->focused) m->focused->highlighted = true;
    // A list menu starts at its first entry on each opening, and its rows are filled again because
    // entries may have changed while it was closed.
    if (m->kind == ScriptMenu_C_List) {
        m->selected = 0;
        m->focus_row = 0;
        ScriptListMenu_RefreshRows(m);
    }
}

void ScriptMenu_Close(ScriptMenu* m, int32_t chain, ScriptMenu* next, int32_t value) {
    Log("ScriptMenu_Close", {SlotOf(g.menus, m), chain, SlotOf(g.menus, next), value});
    // A menu that isn't open also skips the chained opening below.
    if (m->state != 2) return;
    m->state = 0;
    if (m->focused) m->focused->highlighted = false;
    Pop(m);
    // Comes after the pop, so next finds room even when the stack was full, and a menu can chain
    // to itself. value is passed on as reset_focus.
    if (chain && next) ScriptMenu_Open(next, value, 0, nullptr);
}

void ScriptMenu_SetFocus(ScriptMenu* m, ScriptMenuItem* item) {
    Log("ScriptMenu_SetFocus", {SlotOf(g.menus, m), SlotOf(g.items, item)});
    if (m->focused == item) return;
    // Highlights follow the focus only while the menu is open; on a closed menu the focus is just
    // stored, and ScriptMenu_Open does the highlighting.
    if (m->state == 2 && m->focused) m->focused->highlighted = false;
    m->focused = item;
    if (m->state == 2 && item) item->highlighted = true;
}

void ScriptMenu_AddItem(ScriptMenu* m, int32_t item, int32_t list, int32_t is_default) {
    Log("ScriptMenu_AddItem", {SlotOf(g.menus, m), item, list, is_default});
    if (list != 0 && list != 1) return;
    m->lists[static_cast<size_t>(list)].push_back(item);
    // The first item in list 0 becomes the default until one is added with is_default set: adding
    // 5, then 7 as default, then 9 leaves 7.
    if (list == 0 && (is_default || !m->default_item)) m->default_item = At(g.items, item);
}

void ScriptMenu_AddAction(ScriptMenu* m, int32_t action) {
    Log("ScriptMenu_AddAction", {SlotOf(g.menus, m), action});
    m->actions.push_back(action);
}

void ScriptMenu_AddFade(ScriptMenu* m, int32_t fade, int32_t transition) {
    Log("ScriptMenu_AddFade", {SlotOf(g.menus, m), fade, transition});
    // A transition outside 0 to 3 is logged but not stored.
    if (transition >= 0 && transition < 4) m->fades[static_cast<size_t>(transition)].push_back(fade);
}

// ------------------------------------------------ items
void ScriptMenuItem_AddAction(ScriptMenuItem* item, int32_t action) {
    Log("ScriptMenuItem_AddAction", {SlotOf(g.items, item), action});
    item->actions.push_back(action);
}

void ScriptMenuItem_AddFade(ScriptMenuItem* item, int32_t fade, int32_t state) {
    Log("ScriptMenuItem_AddFade", {SlotOf(g.items, item), fade, state});
    if (state >= 0 && state < 8) item->fades[static_cast<size_t>(state)].push_back(fade);
}

void ScriptMenuItem_SetVisual(ScriptMenuItem* item, int32_t visual) {
    Log("ScriptMenuItem_SetVisual", {SlotOf(g.items, item), visual});
    item->visual = visual;
}

void ScriptMenuItem_SetSecondVisual(ScriptMenuItem* item, int32_t visual) {
    Log("ScriptMenuItem_SetSecondVisual", {SlotOf(g.items, item), visual});
    item->second_visual = visual;
}

// Looked up on each call, so a visual purged in the meantime gives null and not a stale pointer.
ScriptMenuVisual* ScriptMenuItem_GetVisual(const ScriptMenuItem* item) { return At(g.visuals, item->visual); }
bool ScriptMenuItem_IsHighlighted(const ScriptMenuItem* item) { return item->highlighted; }

void ScriptMenuItem_Focus(ScriptMenuItem* item, int32_t box) {
    Log("ScriptMenuItem_Focus", {SlotOf(g.items, item), box});
    // Changes the item alone; the menu's own focus moves only through ScriptMenu_SetFocus. box is
    // only logged.
    item->highlighted = true;
}

void ScriptMenuItem_Unfocus(ScriptMenuItem* item, int32_t box) {
    Log("ScriptMenuItem_Unfocus", {SlotOf(g.items, item), box});
    item->highlighted = false;
}

void ScriptMenuItem_SetColour(ScriptMenuItem* item, uint32_t colour) {
    Log("ScriptMenuItem_SetColour", {SlotOf(g.items, item), colour});
    item->colour = colour;
}

// ------------------------------------------------ actions
void ScriptMenuAction_Add(ScriptMenuAction* a, int32_t action) {
    Log("ScriptMenuAction_Add", {SlotOf(g.actions, a), action});
    if (a->kind == "list") a->sub_actions.push_back(action);
}

void ScriptMenuAction_AddCondition(ScriptMenuAction* a, int32_t condition) {
    Log("ScriptMenuAction_AddCondition", {SlotOf(g.actions, a), condition});
    a->conditions.push_back(condition);
}

// ------------------------------------------------ visuals
void ScriptMenuVisual_AddTextElement(ScriptMenuVisual* v, uint32_t object, const char* text, int32_t entry,
                                     int32_t style, uint32_t flags, uint32_t colour, uint32_t highlight,
                                     const MATH_tdst_Vector* position, const MATH_tdst_Vector* size) {
    // position and size are read here, so neither may be null. Only their x parts are recorded, in
    // thousandths; they, the style and the colours aren't kept in the element.
    Log("ScriptMenuVisual_AddTextElement",
        {SlotOf(g.visuals, v), object, entry, style, flags, colour, highlight,
         static_cast<int64_t>(position->x * 1000.0f), static_cast<int64_t>(size->x * 1000.0f)},
        text);
    ScriptMenuVisual::Element e;
    e.has_text = text != nullptr;
    e.text = text ? text : "";
    v->elements.push_back(e);
}

void ScriptMenuVisual_AddTextRefElement(ScriptMenuVisual* v, uint32_t object, uint32_t key, uint32_t index,
                                        int32_t entry, int32_t style, uint32_t flags, uint32_t colour,
                                        uint32_t highlight, const MATH_tdst_Vector* position,
                                        const MATH_tdst_Vector* size) {
    Log("ScriptMenuVisual_AddTextRefElement",
        {SlotOf(g.visuals, v), object, key, index, entry, style, flags, colour, highlight,
         static_cast<int64_t>(position->x * 1000.0f), static_cast<int64_t>(size->x * 1000.0f)});
    ScriptMenuVisual::Element e;
    e.kind = 1;
    e.key = key;
    e.index = index;
    v->elements.push_back(e);
}

void ScriptMenuVisual_AddEffectId(ScriptMenuVisual* v, uint16_t id) {
    Log("ScriptMenuVisual_AddEffectId", {SlotOf(g.visuals, v), id});
    v->effects.push_back(id);
}

int32_t ScriptMenuVisual_GetElementCount(const ScriptMenuVisual* v) { return static_cast<int32_t>(v->elements.size()); }

// Gives null for an index out of range, a text reference and a text that was added as null. The
// pointer belongs to the element, so don't keep it past a text change or another added element.
const char* ScriptMenuVisual_GetElementText(const ScriptMenuVisual* v, int32_t i) {
    if (i < 0 || i >= ScriptMenuVisual_GetElementCount(v)) return nullptr;
    const ScriptMenuVisual::Element& e = v->elements[static_cast<size_t>(i)];
    return e.kind == 0 && e.has_text ? e.text.c_str() : nullptr;
}

void ScriptMenuVisual_SetElementText(ScriptMenuVisual* v, int32_t i, const char* text) {
    Log("ScriptMenuVisual_SetElementText", {SlotOf(g.visuals, v), i}, text);
    if (i < 0 || i >= ScriptMenuVisual_GetElementCount(v)) return;
    ScriptMenuVisual::Element& e = v->elements[static_cast<size_t>(i)];
    if (e.kind != 0) return;
    // From here on even a null text reads back as "", whereas one added as null reads back as
    // null.
    e.has_text = true;
    e.text = text ? text : "";
}

void ScriptMenuVisual_SetLastTextRef(ScriptMenuVisual* v, uint32_t key, uint32_t index) {
    Log("ScriptMenuVisual_SetLastTextRef", {SlotOf(g.visuals, v), key, index});
    // Searches from the end, so the reference added last is changed even if plain texts follow it.
    // Without a reference nothing happens.
    for (auto e = v->elements.rbegin(); e != v->elements.rend(); ++e) {
        if (e->kind == 1) {
            e->key = key;
            e->index = index;
            return;
        }
    }
}

// ------------------------------------------------ list and grid menus
void ScriptListMenu_AddEntry(ScriptMenu* m, const char* text) {
    // The visible rows don't change until ScriptListMenu_RefreshRows runs, as it does when the
    // menu is opened.
    Log("ScriptListMenu_AddEntry", {SlotOf(g.menus, m)}, text);
    m->entries.emplace_back(text ? text : "");  // copied: script texts do not outlive the call
}

void ScriptListMenu_RemoveEntry(ScriptMenu* m, const char* text) {
    Log("ScriptListMenu_RemoveEntry", {SlotOf(g.menus, m)}, text);
    const char* wanted = text ? text : "";
    // Finds the first match only, so a duplicate further down stays.
    const auto found = std::find_if(m->entries.begin(), m->entries.end(),
                                    [wanted](const EngineText& e) { return e == wanted; });
    if (found == m->entries.end()) return;
    // Worked out before the erase, which invalidates the iterator.
    const auto at = static_cast<int32_t>(found - m->entries.begin());
    m->entries.erase(found);
    // The selection moves up once, onto the entry before the removed one.
    if (at <= m->selected && m->selected > 0) {
        // With selected 2 and focus_row 1, removing entry 0 gives 1 and 0, so the first visible
        // index stays at 1. When selected is 0 it stays there, and the next entry moves into its
        // place.
        m->selected -= 1;
        if (m->focus_row > 0) m->focus_row -= 1;
    }
    ScriptListMenu_RefreshRows(m);
}

void ScriptListMenu_Clear(ScriptMenu* m) {
    Log("ScriptListMenu_Clear", {SlotOf(g.menus, m)});
    // Frees the entries' engine memory, so addresses from ScriptListMenu_GetSelectedText are dead
    // after this. The rows keep their old text until the next refresh.
    m->entries.clear();
    m->selected = 0;
    m->focus_row = 0;
}

// Copies consecutive entries, from the first visible one on, into the rows of list 0, each into
// the last element of the row's visual. With 3 entries and first index 1, three rows get entry 1,
// entry 2 and a single space.
void ScriptListMenu_RefreshRows(ScriptMenu* m) {
    size_t entry = static_cast<size_t>(std::max(ScriptListMenu_GetTopIndex(m), 0));
    for (int32_t slot : m->lists[0]) {
        const ScriptMenuItem* item = At(g.items, slot);
        ScriptMenuVisual* v = item ? At(g.visuals, item->visual) : nullptr;
        const char* text = entry < m->entries.size() ? m->entries[entry].c_str() : " ";
        // Advances even for a row without a usable visual, so that later rows still show the entry
        // for their position.
        ++entry;
        if (v && !v->elements.empty()) {
            v->elements.back().has_text = true;
            v->elements.back().text = text;
        }
    }
}

int32_t ScriptListMenu_GetCount(const ScriptMenu* m) { return static_cast<int32_t>(m->entries.size()); }
int32_t ScriptListMenu_GetSelectedIndex(const ScriptMenu* m) { return m->selected; }
// With selected 5 and focus_row 2, entry 3 is in the first row.
int32_t ScriptListMenu_GetTopIndex(const ScriptMenu* m) { return m->selected - m->focus_row; }

const char* ScriptListMenu_GetSelectedText(const ScriptMenu* m) {
    // Also covers an empty list, where selected is 0 but there is no entry 0.
    if (m->selected < 0 || m->selected >= ScriptListMenu_GetCount(m)) return nullptr;
    return m->entries[static_cast<size_t>(m->selected)].c_str();
}

void ScriptGridMenu_SetCell(ScriptMenu* m, int32_t item, int32_t is_default, int32_t x, int32_t y) {
    Log("ScriptGridMenu_SetCell", {SlotOf(g.menus, m), item, is_default, x, y});
    // Done before the cell check, so the item joins list 0 and may become the default even if no
    // cell takes it.
    ScriptMenu_AddItem(m, item, 0, is_default);
    // Computed in 64 bits so that large script values can't overflow: with 3 columns, (1, 2) is
    // cell 7.
    const int64_t cell = static_cast<int64_t>(x) + static_cast<int64_t>(y) * m->columns;
    if (x < 0 || y < 0 || cell >= static_cast<int64_t>(m->cells.size())) return;
    m->cells[static_cast<size_t>(cell)] = item;
}

int32_t ScriptGridMenu_GetCell(const ScriptMenu* m, int32_t x, int32_t y) {
    // Must stay the same formula as in ScriptGridMenu_SetCell, or reads would miss what was
    // stored.
    const int64_t cell = static_cast<int64_t>(x) + static_cast<int64_t>(y) * m->columns;
    if (x < 0 || y < 0 || cell >= static_cast<int64_t>(m->cells.size())) return -1;
    return m->cells[static_cast<size_t>(cell)];
}

// ------------------------------------------------ front end
void ScriptMenuManager_SetMessageBoxAnswer(ScriptMenu* m, int32_t answer) {
    // Only recorded: ScriptMenuManager_GetMessageBoxAnswer doesn't see this value.
    Log("ScriptMenuManager_SetMessageBoxAnswer", {SlotOf(g.menus, m), answer});
}
