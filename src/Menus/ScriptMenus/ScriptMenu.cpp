/*
 * Moves script menus and their items between closed, opening, active, suspended and closing, with
 * fades played along the way. Open, Close, Suspend and Resume only begin a change; Update
 * completes it on a later call, once the fades have ended and the parent has settled. Box menus
 * skip the fades and try to finish within the same call. The manager's stack says which menu is on
 * top, while the parent links say which one resumes or closes next. List and grid menus lay their
 * own selection over the shared focused item.
 */
#include "Menus/ScriptMenus/ScriptMenu.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"

namespace {

// Parents are stepped through their children; a chain longer than the stack
// can only be a loop.
constexpr int32_t kMaxParentDepth = ScriptMenuManager::kStackSize;

ScriptMenuManager* Manager() { return g_pScriptMenuManager; }

bool IsTop(const ScriptMenu* m) { return Manager() && Manager()->GetTopMenu() == m; }

bool ModalShown() { return Manager() && Manager()->IsModalBoxShown(); }

bool AnyOf(const std::vector<ScriptMenuFade*>& fades) {
    return std::any_of(fades.begin(), fades.end(), [](const ScriptMenuFade* f) { return f->IsRunning(); });
}

}  // namespace

// ------------------------------------------------------------------ items
void ScriptMenuItem::AddFade(ScriptMenuFade* f, int32_t state) {
    // A null fade or a state out of range is dropped here, because the functions below index
    // m_StateFades without checking.
    if (f && state >= 0 && state < kStateCount) m_StateFades[static_cast<size_t>(state)].push_back(f);
}

bool ScriptMenuItem::AnyRunning(int32_t state) const { return AnyOf(m_StateFades[static_cast<size_t>(state)]); }

void ScriptMenuItem::StartFades(int32_t state) {
    for (ScriptMenuFade* f : m_StateFades[static_cast<size_t>(state)]) {
        // The targets are set anew at each start, so the fade acts on the visual the item has now
        // and not on one from an earlier start.
        f->m_Targets.clear();
        if (m_Visual) f->m_Targets.push_back(m_Visual);
        f->Start();
    }
}

void ScriptMenuItem::CancelFades(int32_t state) {
    for (ScriptMenuFade* f : m_StateFades[static_cast<size_t>(state)]) f->Cancel();
}

// Does nothing when the visual is already highlighted, so asking again does not restart the fades.
// The opposite fades are cancelled first, or both sets would work on the same visual.
void ScriptMenuItem::Focus(bool box) {
    if (!m_Visual || m_Visual->m_Highlighted) return;
    m_Visual->Highlight();
    if (box) return;
    CancelFades(kFocusLost);
    StartFades(kFocusGained);
}

void ScriptMenuItem::Unfocus(bool box) {
    if (!m_Visual || !m_Visual->m_Highlighted) return;
    m_Visual->Unhighlight();
    if (box) return;
    CancelFades(kFocusGained);
    StartFades(kFocusLost);
}

void ScriptMenuItem::SetColour(uint32_t colour) {
    if (!m_Visual) return;
    for (const auto& e : m_Visual->m_Elements) e->SetNormalColour(colour);
}

void ScriptMenuItem::RunActions(ScriptMenu* m) {
    for (ScriptMenuAction* a : m_Actions) a->Run(m);
}

void ScriptMenuItem::BeginOpen(bool box) {
    if (box) return;
    StartFades(kEnabled);
    StartFades(kOpen);
}

void ScriptMenuItem::BeginSuspend(bool box) {
    if (!box) StartFades(kSuspend);
}

void ScriptMenuItem::BeginResume(bool box) {
    if (!box) StartFades(kResume);
}

void ScriptMenuItem::BeginClose(bool box) {
    if (!box) StartFades(kClose);
}

void ScriptMenuItem::UpdateHighlight() {
    // The enabled fades play again each time they end.
    CancelFades(kDisabled);
    StartFades(kEnabled);
}

// ------------------------------------------------------------------ menus
bool ScriptMenu::AnyRunning(int32_t transition) const {
    return AnyOf(m_TransitionFades[static_cast<size_t>(transition)]);
}

void ScriptMenu::AddItem(ScriptMenuItem* item, int32_t list, bool is_default) {
    if (!item || (list != 0 && list != 1)) return;
    m_ItemLists[static_cast<size_t>(list)].push_back(item);
    // The first item added becomes the default and a later one replaces it only when flagged:
    // adding A, then B as default, then C leaves B. Items of list 1 are not considered.
    if (list == 0 && (is_default || !m_DefaultItem)) m_DefaultItem = item;
}

void ScriptMenu::AddFade(ScriptMenuFade* f, int32_t transition) {
    if (f && transition >= 0 && transition < kTransitionCount) {
        m_TransitionFades[static_cast<size_t>(transition)].push_back(f);
    }
}

void ScriptMenu::SelectDefault(uint32_t index) {
    const auto& list = m_ItemLists[0];
    if (list.empty()) {
        m_DefaultItem = nullptr;
    } else {
        // An index past the end falls back to the first item.
        m_DefaultItem = index < list.size() ? list[index] : list.front();
    }
}

// For a box menu no fade is started; opening and closing simply make the visuals fully opaque. For
// the others each fade of the transition gets the visuals of all items as its targets.
void ScriptMenu::StartFades(int32_t transition) {
    if (IsBoxMenu()) {
        if (transition != kOpenFades && transition != kCloseFades) return;
        ForEachItem([](ScriptMenuItem* i) {
            if (i->m_Visual) i->m_Visual->SetAlpha(255);
        });
        return;
    }
    for (ScriptMenuFade* f : m_TransitionFades[static_cast<size_t>(transition)]) {
        f->m_Targets.clear();
        ForEachItem([f](ScriptMenuItem* i) {
            if (i->m_Visual) f->m_Targets.push_back(i->m_Visual);
        });
        f->Start();
    }
}

// Works only on a closed menu. Without a given parent, the active menu on top becomes the parent
// and the mode decides its fate: 0 suspends it, 1 closes it, 3 closes its whole chain before this
// menu opens, and other values leave it active. With a given parent the mode is not looked at.
void ScriptMenu::Open(int32_t reset_focus, int32_t mode, ScriptMenu* parent) {
    ScriptMenuManager* mgr = Manager();
    if (m_State != kClosed || !mgr) return;
    ScriptMenu* below = nullptr;
    if (parent) {
        m_Parent = parent;
    } else {
        ScriptMenu* top = mgr->GetTopMenu();
        below = top && top->m_State == kActive ? top : nullptr;
        m_Parent = below;
        if (mode == 3 && below) {
            // Opens once the whole chain below has closed.
            below->Close(1, this, reset_focus);
            // Nothing has been pushed yet. When the chain has closed, CompleteClosing calls Open
            // again and hands reset_focus back as the close value.
            return;
        }
    }
    // Pushing comes before the menu below is suspended or closed. That menu is then no longer on
    // top, so its Close leaves the stack alone. A refused push ends with the menu still closed and
    // without a parent.
    if (!mgr->Push(this)) {
        m_Parent = nullptr;
        return;
    }
    if (below) {
        if (mode == 0) {
            below->Suspend();
        } else if (mode == 1) {
            below->Close(0, nullptr, 1);
        }
    }
    m_State = kOpening;
    // Without a reset the menu reopens on the item that had the focus last time.
    if (!m_FocusedItem || reset_focus) m_FocusedItem = m_DefaultItem;
    StartFades(kOpenFades);
    const bool box = IsBoxMenu();
    ForEachItem([box](ScriptMenuItem* i) { i->BeginOpen(box); });
    // Box menus skip their fades; one that waits for fades left running by
    // an earlier open completes on a later frame instead of looping here.
    if (box) CompleteOpening(true);
}

void ScriptMenu::CompleteOpening(bool permission) {
    if (AnyRunning(kOpenFades)) return;
    bool done = true;
    ForEachItem([&done](ScriptMenuItem* i) { done = done && i->IsOpenDone(); });
    if (!done || !permission) return;
    // The highlight waits until the opening is complete. A SetFocus made during the opening only
    // stored the item, and this is where it takes effect.
    if (m_FocusedItem) m_FocusedItem->Focus(IsBoxMenu());
    m_State = kActive;
}

// Only an active menu can be closed, so a second call during the closing is ignored. The three
// arguments are kept for CompleteClosing, which passes them down the chain.
void ScriptMenu::Close(int32_t chain, ScriptMenu* next, int32_t value) {
    ScriptMenuManager* mgr = Manager();
    if (m_State != kActive || !mgr) return;
    m_Chain = chain;
    m_NextMenu = next;
    m_CloseValue = value;
    m_State = kClosing;
    const bool box = IsBoxMenu();
    ForEachItem([box](ScriptMenuItem* i) { i->BeginClose(box); });
    if (IsTop(this)) {
        if (m_Parent && !ModalShown()) {
            // The parent starts to resume right away, while this menu is still fading out.
            m_Parent->Resume();
        } else if (chain == 0) {
            // Taken off to see what lies beneath. If that menu is active, or there is none, this
            // one goes back on top until its closing ends. Otherwise the one beneath is taken off
            // and asked to open with this menu as its parent. While a modal box is shown this menu
            // simply stays off the stack.
            mgr->PopTop();
            if (!ModalShown()) {
                ScriptMenu* top = mgr->GetTopMenu();
                if (top && top->m_State != kActive) {
                    mgr->PopTop();
                    top->Open(0, 0, this);
                } else {
                    mgr->Push(this);  // stays on top while it closes
                }
            }
        }
    }
    if (m_FocusedItem) m_FocusedItem->Unfocus(box);
    StartFades(kCloseFades);
    if (box) {
        CompleteClosing(true);
        // With no resume fades to wait for, the parent becomes active in the same call, so closing
        // a box does not cost it a frame.
        if (m_State == kClosed && m_Parent && m_Parent->m_State == kResuming && !m_Parent->AnyRunning(kResumeFades)) {
            m_Parent->m_State = kActive;
        }
    }
}

void ScriptMenu::CompleteClosing(bool permission) {
    ScriptMenuManager* mgr = Manager();
    if (!mgr || AnyRunning(kCloseFades) || !permission) return;
    bool done = true;
    // The test stops at the first item that has not finished, so the items after it are asked on a
    // later call.
    ForEachItem([&done](ScriptMenuItem* i) { done = done && i->FinishClose(); });
    if (!done) return;
    if (IsTop(this)) {
        mgr->PopTop();
        if (m_Parent) {
            // The chain closes down to its root.
            if (m_Chain) m_Parent->Close(1, m_NextMenu, m_CloseValue);
        } else if (m_Chain) {
            // This is the root of the chain. The stack is emptied first so that the next menu
            // finds nothing on top to take as its parent.
            mgr->ClearStack();
            if (m_NextMenu) m_NextMenu->Open(m_CloseValue, 0, nullptr);
        }
    } else if (ScriptMenu* top = mgr->GetTopMenu(); top && !IsBoxMenu()) {
        // Another menu has been put on top, so it inherits this one's parent instead of keeping a
        // link to a closed menu. With A below B below C, closing B makes A the parent of C.
        top->m_Parent = m_Parent;
    }
    m_State = kClosed;
    // The chain values are reset only now, after they have been passed on above.
    m_Chain = 0;
    m_NextMenu = nullptr;
    m_CloseValue = 1;
}

void ScriptMenu::Suspend() {
    if (m_State != kActive) return;
    m_State = kSuspending;
    const bool box = IsBoxMenu();
    // The item loses its highlight but stays in m_FocusedItem, so Resume can highlight the same
    // one.
    if (m_FocusedItem) m_FocusedItem->Unfocus(box);
    ForEachItem([box](ScriptMenuItem* i) { i->BeginSuspend(box); });
    StartFades(kSuspendFades);
}

void ScriptMenu::Resume() {
    if (m_State != kSuspended) return;
    m_State = kResuming;
    const bool box = IsBoxMenu();
    ForEachItem([box](ScriptMenuItem* i) { i->BeginResume(box); });
    if (m_FocusedItem) m_FocusedItem->Focus(box);
    StartFades(kResumeFades);
}

void ScriptMenu::Update(int32_t depth) {
    bool permission = true;
    // A parent in the middle of a change is advanced from here, and this menu may not finish
    // opening or closing until it settles. A closing chain depends on this: Close ignores a parent
    // that is still resuming, so finishing early would break the chain there. The depth limit ends
    // the recursion if the parents form a loop.
    if (m_Parent && m_Parent->m_State != kActive && m_Parent->m_State != kSuspended) {
        if (depth < kMaxParentDepth) m_Parent->Update(depth + 1);
        permission = false;
    }
    switch (m_State) {
        case kOpening: CompleteOpening(permission); break;
        case kSuspending:
            if (!AnyRunning(kSuspendFades)) m_State = kSuspended;
            break;
        case kResuming:
            if (!AnyRunning(kResumeFades)) m_State = kActive;
            break;
        case kClosing: CompleteClosing(permission); break;
        case kActive: ActiveStep(); break;
        default: break;
    }
}

void ScriptMenu::ActiveStep() {
    // A menu whose parent has not been suspended runs no actions, so input is not handled twice
    // while the parent is active.
    if (m_Parent && m_Parent->m_State != kSuspended) return;
    ForEachItem([](ScriptMenuItem* i) { i->UpdateHighlight(); });
    // The focused item's actions come before the menu's own, so the latter see any change of focus
    // the former made.
    if (ScriptMenuItem* focused = m_FocusedItem) focused->RunActions(this);
    for (ScriptMenuAction* a : m_Actions) a->Run(this);
}

void ScriptMenu::SetFocus(ScriptMenuItem* item) {
    if (item == m_FocusedItem) return;
    ScriptMenuItem* old = m_FocusedItem;
    m_FocusedItem = item;
    // In other states only the item is stored; CompleteOpening or Resume highlights it when its
    // time comes.
    if (m_State != kActive) return;
    const bool box = IsBoxMenu();
    if (old) old->Unfocus(box);
    if (item) item->Focus(box);
}

// ------------------------------------------------------------------ list menus
ScriptListMenu::Entry::Entry(const char* s) {
    const size_t n = std::strlen(s) + 1;
    // Each entry owns its copy, terminator included, and the destructor returns it with OBJ_Free.
    // The text must not be null; AddEntry puts an empty string in its place.
    m_p = static_cast<char*>(OBJ_p_Alloc(n));
    std::memcpy(m_p, s, n);
}
ScriptListMenu::Entry::Entry(Entry&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
ScriptListMenu::Entry& ScriptListMenu::Entry::operator=(Entry&& o) noexcept {
    // Swapping hands the old string to the source, whose destructor frees it, so erasing from the
    // vector neither leaks nor frees twice.
    std::swap(m_p, o.m_p);
    return *this;
}
ScriptListMenu::Entry::~Entry() {
    if (m_p) OBJ_Free(m_p);
}

// Three positions move together: m_Cursor is the entry GetSelectedText returns, m_SelectedIndex
// the entry the rows are laid out around, and m_FocusRow the row that shows it.
void ScriptListMenu::SelectFirst() {
    m_SelectedIndex = 0;
    m_FocusRow = 0;
    m_Cursor = 0;
    m_FocusRowItem = m_ItemLists[0].empty() ? nullptr : m_ItemLists[0].front();
}

void ScriptListMenu::Open(int32_t reset_focus, int32_t mode, ScriptMenu* parent) {
    ScriptMenu::Open(reset_focus, mode, parent);
    // The selection goes back to the first entry even when already open.
    SelectFirst();
    RefreshRows();
}

// Directions 1 and 3 go forward, 0 and 2 back, without wrapping. The focus moves down to the
// middle row and then the list scrolls beneath it. With 5 rows and 10 entries half is 2: two steps
// reach row 2 and entry 2, and a third selects entry 3 with the focus still on row 2.
void ScriptListMenu::Navigate(int32_t direction) {
    const auto& rows = m_ItemLists[0];
    const int32_t half = static_cast<int32_t>(rows.size()) / 2;
    const int32_t n = GetCount();
    if (direction == 1 || direction == 3) {
        if (m_SelectedIndex < half && m_SelectedIndex < n - 1 && static_cast<size_t>(m_FocusRow) + 1 < rows.size()) {
            m_FocusRow += 1;
            m_FocusRowItem = rows[static_cast<size_t>(m_FocusRow)];
            SetFocus(m_FocusRowItem);
        }
        if (m_SelectedIndex < n - 1) {
            m_SelectedIndex += 1;
            m_Cursor += 1;
        }
    } else if (direction == 0 || direction == 2) {
        // The mirror of the forward case: the focus leaves the middle row only once the selection
        // is back within the first half of the rows.
        if (!rows.empty() && m_FocusRowItem != rows.front() && m_FocusRow > 0 && half >= m_SelectedIndex) {
            m_FocusRow -= 1;
            m_FocusRowItem = rows[static_cast<size_t>(m_FocusRow)];
            SetFocus(m_FocusRowItem);
        }
        if (m_Cursor > 0) {
            m_Cursor -= 1;
            m_SelectedIndex -= 1;
        }
    }
    RefreshRows();
}

void ScriptListMenu::RefreshRows() {
    // The first row shows the selected entry less the focus row: entry 5 on row 2 puts entry 3 at
    // the top. Rows before the first or past the last entry show a blank.
    int64_t entry = static_cast<int64_t>(m_SelectedIndex) - m_FocusRow;
    for (ScriptMenuItem* row : m_ItemLists[0]) {
        const bool has = entry >= 0 && entry < GetCount();
        if (row->m_Visual) {
            row->m_Visual->SetLastElementText(has ? m_Entries[static_cast<size_t>(entry)].c_str() : " ");
            row->m_Visual->Refresh(true);
        }
        ++entry;
    }
}

void ScriptListMenu::AddEntry(const char* text) { m_Entries.emplace_back(text ? text : ""); }

void ScriptListMenu::RemoveEntry(const char* text) {
    const char* wanted = text ? text : "";
    const auto found = std::find_if(m_Entries.begin(), m_Entries.end(),
                                    [wanted](const Entry& e) { return std::strcmp(e.c_str(), wanted) == 0; });
    if (found == m_Entries.end()) return;
    // The cursor goes to the entry after the removed one, then up once.
    m_Cursor = static_cast<size_t>(found - m_Entries.begin());
    m_Entries.erase(found);
    // Only the first match is removed. Taking C out of A, B, C, D sets the cursor to 2, where D
    // now stands, and the step back selects B. Removing the first entry leaves the cursor at 0.
    Navigate(0);
    // The index names the selected entry again, wherever the removed one was,
    // and the focus row stays within the entries above it.
    m_SelectedIndex = static_cast<int32_t>(std::min(m_Cursor, m_Entries.size()));
    // A focus row beyond the index would make RefreshRows begin at a negative entry and leave
    // blank rows at the top.
    if (m_FocusRow > m_SelectedIndex) {
        m_FocusRow = m_SelectedIndex;
        m_FocusRowItem = static_cast<size_t>(m_FocusRow) < m_ItemLists[0].size()
                             ? m_ItemLists[0][static_cast<size_t>(m_FocusRow)]
                             : nullptr;
        SetFocus(m_FocusRowItem);
    }
    RefreshRows();
}

void ScriptListMenu::Clear() {
    m_Entries.clear();
    SelectFirst();
}

const char* ScriptListMenu::GetSelectedText() const {
    // Null when the list is empty or the cursor is past its end.
    return m_Cursor < m_Entries.size() ? m_Entries[m_Cursor].c_str() : nullptr;
}

void ScriptListMenu::ForgetItem(ScriptMenuItem* item) {
    if (m_FocusRowItem == item) m_FocusRowItem = nullptr;
}

// ------------------------------------------------------------------ grid menus
ScriptGridMenu::ScriptGridMenu(uint32_t owner, int32_t rows, int32_t columns)
    : ScriptMenu(owner), m_Rows(std::max(rows, 0)), m_Columns(std::max(columns, 0)) {
    // Cells are stored row by row, and null marks an empty one. Negative sizes were raised to 0
    // above, so the product cannot turn into a huge count.
    m_Cells.assign(static_cast<size_t>(m_Rows) * static_cast<size_t>(m_Columns), nullptr);
}

void ScriptGridMenu::Open(int32_t reset_focus, int32_t mode, ScriptMenu* parent) {
    ScriptMenu::Open(reset_focus, mode, parent);
    // The position starts in the last row at the first column. It is kept apart from the focused
    // item, which the base class chooses.
    m_GridRow = std::max(m_Rows - 1, 0);
    m_GridColumn = 0;
}

// Directions 0 and 1 change the row, 2 and 3 the column, each wrapping at the edge. Sideways moves
// do nothing in row 6, and in row 5 they treat columns 2 to 4 and 5 to 6 as single wide steps.
void ScriptGridMenu::Navigate(int32_t direction) {
    if (m_Rows <= 0 || m_Columns <= 0) return;
    int32_t& row = m_GridRow;
    int32_t& col = m_GridColumn;
    switch (direction) {
        case 0:
            row -= 1;
            if (row < 0) row = m_Rows - 1;
            break;
        case 1: row = (row + 1) % m_Rows; break;
        case 2:
            if (row == 6) break;
            if (row == 5) {
                if (col == 6) {
                    // The column is moved to the near edge of the group before the usual step.
                    // With 10 columns, going left from 6 gives 5 and then 4, and from 3 or 4 gives
                    // 2 and then 1. The remainder keeps the column inside a narrower grid.
                    col = 5 % m_Columns;
                } else if (col == 3 || col == 4) {
                    col = 2 % m_Columns;
                }
            }
            col -= 1;
            if (col < 0) col = m_Columns - 1;
            break;
        case 3:
            if (row == 6) break;
            if (row == 5) {
                if (col == 5) {
                    // Going right from column 5 gives 6 and then 7, and from 2 gives 4 and then 5.
                    col = 6 % m_Columns;
                } else if (col == 2) {
                    col = 4 % m_Columns;
                }
            }
            col = (col + 1) % m_Columns;
            break;
        default: break;
    }
    // An empty cell hands the focus to the nearest filled one before it, searching back through
    // earlier rows if need be, so an item stored in the first cell of a wide group is found from
    // the others. The row and column stay where they are. If nothing is found the focus does not
    // change.
    for (int64_t i = static_cast<int64_t>(row) * m_Columns + col; i >= 0; --i) {
        if (ScriptMenuItem* item = m_Cells[static_cast<size_t>(i)]) {
            SetFocus(item);
            return;
        }
    }
}

void ScriptGridMenu::SetCell(ScriptMenuItem* item, bool is_default, int32_t x, int32_t y) {
    // The item joins the menu even when its position lies outside the grid; it then has no cell
    // and Navigate cannot reach it.
    AddItem(item, 0, is_default);
    if (x < 0 || y < 0 || x >= m_Columns || y >= m_Rows) return;
    m_Cells[static_cast<size_t>(y) * static_cast<size_t>(m_Columns) + static_cast<size_t>(x)] = item;
}

ScriptMenuItem* ScriptGridMenu::GetCell(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= m_Columns || y >= m_Rows) return nullptr;
    return m_Cells[static_cast<size_t>(y) * static_cast<size_t>(m_Columns) + static_cast<size_t>(x)];
}

// Empties every cell that holds the item, so that Navigate and GetCell no longer return it.
void ScriptGridMenu::ForgetItem(ScriptMenuItem* item) { std::replace(m_Cells.begin(), m_Cells.end(), item, static_cast<ScriptMenuItem*>(nullptr)); }
