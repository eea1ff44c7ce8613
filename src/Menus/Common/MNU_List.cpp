/*
 * Shows a window of entries through one shared item area, with an optional header and footer that
 * scroll by one entry. Layout computes the rects and the first visible entry from the current
 * index, and drawing, hit tests and the hot point build on its result. Input handlers first pass
 * the event to the focusable element's own handlers, then change the current, pressed or hovered
 * entry. A new current entry is announced by calling SetFocus again.
 */
#include <algorithm>
#include <cstdint>

#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_Button.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Widget.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_List.cpp";

// A slot count comes from the package: the slots' height is kept within
// the menu's 16-bit space rather than overflow.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// A null area gives an empty rect at the position. `rows` multiplies the height in 64 bits before
// clamping: 2000 rows of 40 from y = 100 would end at 80100 and are cut to 32767.
MNU_SRect Sized(const MNU_CArea* area, int x, int y, int rows = 1) {
    MNU_SRect bounds;
    if (area) area->GetBounds(bounds);
    const int64_t w = area ? bounds.right - bounds.left : 0;
    const int64_t h = area ? static_cast<int64_t>(bounds.bottom - bounds.top) * rows : 0;
    return {Clamp16(x), Clamp16(x + w), Clamp16(y), Clamp16(y + h)};
}

void Shift(MNU_SRect& r, int dx, int dy) {
    r.left = static_cast<int16_t>(r.left + dx);
    r.right = static_cast<int16_t>(r.right + dx);
    r.top = static_cast<int16_t>(r.top + dy);
    r.bottom = static_cast<int16_t>(r.bottom + dy);
}

void Show(MNU_CArea* area, int state) {
    // Areas other than buttons have no states to play and are left as they are.
    if (MNU_CButton* b = MNU_AsButton(area)) b->PlayState(state, false);
}

MNU_CFocusable* Focusable(MNU_CElement* pElement) {
    MNU_ASSERT(pElement, kFile);
    return dynamic_cast<MNU_CFocusable*>(pElement);
}

// Scrolling over the list's header or footer, or no part.
int EndState(bool disabled, bool pressed, bool hovered) {
    // The order ranks the states: an end that cannot scroll further shows as disabled even while
    // pressed or hovered.
    if (disabled) return MNU_FS_DISABLED;
    if (pressed) return MNU_FS_PRESSED;
    if (hovered) return MNU_FS_OVER;
    return MNU_FS_ENABLED;
}
}  // namespace

int MNU_CList::AddColumn(const char* szElementName) {
    MNU_ASSERT(szElementName, kFile);
    if (!szElementName) return -1;
    // Names are unique: adding one again returns its existing index. Entries already in the list
    // are not widened here; SetItemColumn does that when it next writes to them.
    for (size_t i = 0; i < m_ColumnNames.size(); ++i) {
        if (m_ColumnNames[i] == szElementName) return static_cast<int>(i);
    }
    m_ColumnNames.emplace_back(szElementName);
    return static_cast<int>(m_ColumnNames.size()) - 1;
}

void MNU_CList::SetItemColumn(int iItemIndex, int iColumnIndex, const char16_t* szLabel) {
    const bool item_ok = iItemIndex >= 0 && static_cast<size_t>(iItemIndex) < m_Items.size();
    const bool column_ok = iColumnIndex >= 0 && static_cast<size_t>(iColumnIndex) < m_ColumnNames.size();
    MNU_ASSERT(szLabel, kFile);
    MNU_ASSERT_TEXT(item_ok, "iItemIndex >= 0 && iItemIndex < m_Items.size()", kFile);
    MNU_ASSERT_TEXT(column_ok, "iColumnIndex >= 0 && iColumnIndex < m_ColumnNames.size()", kFile);
    if (!szLabel || !item_ok || !column_ok) return;
    std::vector<MenuListColumn>& columns = m_Items[static_cast<size_t>(iItemIndex)].m_Columns;
    // Grows the entry to the full column count at once. With three columns, setting column 2 of a
    // fresh entry also creates columns 0 and 1 with default contents.
    if (columns.size() < m_ColumnNames.size()) columns.resize(m_ColumnNames.size());
    columns[static_cast<size_t>(iColumnIndex)].m_Text = szLabel;
}

void MNU_CList::ClearItems() {
    m_Items.clear();
    // -1 means no current entry, from which SelectNext goes to entry 0.
    m_iCurrent = -1;
}

bool MNU_CList::SelectPrevious() {
    if (m_Items.empty() || m_iCurrent <= 0) return false;
    // The current index may lie past the end after entries were removed. With Last() at 4, an
    // index of 9 becomes min(9, 5) - 1 = 4, the last entry, while an index of 3 becomes 2 as
    // usual.
    m_iCurrent = std::min(m_iCurrent, Last() + 1) - 1;
    return true;
}

bool MNU_CList::SelectNext() {
    if (m_Items.empty() || m_iCurrent >= Last()) return false;
    ++m_iCurrent;
    return true;
}

bool MNU_CList::SelectFirst() {
    if (m_Items.empty() || m_iCurrent == 0) return false;
    m_iCurrent = 0;
    return true;
}

bool MNU_CList::SelectLast() {
    if (m_Items.empty() || m_iCurrent == Last()) return false;
    m_iCurrent = Last();
    return true;
}

void MNU_CList::Layout() const {
    // A template cycle would lay the list out inside its own layout: the
    // inner call keeps the rects as they stand.
    if (m_bInLayout) return;
    // The destructor resets the flag on every way out, so that a later call lays out again.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(m_bInLayout);
    int16_t px = 0, py = 0;
    m_pData->GetPosition(px, py);
    int x = px, y = py;
    // Position 0 stacks header, items and footer downwards, so they are centred along x; position
    // 1 puts them side by side and centres along y. The item slots run downwards in both cases.
    const bool across_x = m_eHeaderFooterPos == 0;
    auto advance = [&](const MNU_SRect& r) {
        if (m_eHeaderFooterPos == 0) {
            y += r.bottom - r.top;
        } else if (m_eHeaderFooterPos == 1) {
            x += r.right - r.left;
        } else {
            MNU_ASSERT_TEXT(false, "false", kFile);
        }
    };

    m_HeaderRect = Sized(m_HeaderLink.m_pTarget, x, y);
    advance(m_HeaderRect);

    const int size = static_cast<int>(m_Items.size());
    MNU_CArea* item = m_ItemLink.m_pTarget;
    if (!item) {
        // Without an item area nothing can be drawn in the slots, but header and footer still get
        // their places.
        m_metrics = Metrics{};
        m_ItemsRect = Sized(nullptr, x, y);
    } else {
        const int count = std::max(0, std::min(m_ButtonCount, size));
        // The window keeps its place from the last layout, which is why the previous first entry
        // is read back.
        int first = m_metrics.m_iFirstItem;
        if (m_bCentred) {
            // Ten entries in five slots: current 4 gives first 2, the middle slot. Current 8 would
            // give 6, and 6 + 5 passes the end, so first becomes 10 - 5 = 5.
            first = m_iCurrent - count / 2;
            if (first < 0) {
                first = 0;
            } else if (first + count >= size) {
                first = size - count;
            }
        } else if (m_iCurrent >= 0) {
            // Scrolls only as far as needed to bring the current entry in. With five slots from
            // entry 0, current 7 gives first 3; going back to 2 then gives first 2.
            if (m_iCurrent < first) {
                first = m_iCurrent;
            } else if (m_iCurrent > first + count - 1) {
                first = m_iCurrent - count + 1;
            }
        }
        // Entries removed since the last layout: the slots show only entries
        // that exist.
        first = std::max(0, std::min(first, size - count));
        m_metrics = Metrics{count, first};
        // Room is kept for all m_ButtonCount slots even when fewer entries exist, so the footer
        // does not move as the list fills. Five slots of height 20 take 100, though three entries
        // draw on 60.
        m_ItemsRect = Sized(item, x, y, std::max(0, m_ButtonCount));
    }
    advance(m_ItemsRect);

    m_FooterRect = Sized(m_FooterLink.m_pTarget, x, y);

    // Header, items and footer share one middle across the list, that of the
    // widest: each narrower one moves by half the difference, so that no end
    // is left off the middle when both ends differ from the items.
    MNU_SRect* parts[3] = {m_HeaderLink.m_pTarget ? &m_HeaderRect : nullptr, &m_ItemsRect,
                           m_FooterLink.m_pTarget ? &m_FooterRect : nullptr};
    auto across = [&](const MNU_SRect& r) { return across_x ? r.right - r.left : r.bottom - r.top; };
    int widest = 0;
    for (const MNU_SRect* r : parts) {
        if (r) widest = std::max(widest, across(*r));
    }
    for (MNU_SRect* r : parts) {
        if (!r) continue;
        // With a header 200 wide, items 120 and a footer 100, the shifts are 0, 40 and 50.
        const int by = (widest - across(*r)) / 2;
        Shift(*r, across_x ? by : 0, across_x ? 0 : by);
    }
}

void MNU_CList::GetRect(MNU_SRect& rect) const {
    Layout();
    rect = m_HeaderRect;
    // An absent header or footer is an empty rect on the edge of the laid-out parts, so it does
    // not widen the union.
    for (const MNU_SRect* r : {&m_ItemsRect, &m_FooterRect}) {
        rect.left = std::min(rect.left, r->left);
        rect.top = std::min(rect.top, r->top);
        rect.right = std::max(rect.right, r->right);
        rect.bottom = std::max(rect.bottom, r->bottom);
    }
}

void MNU_CList::GetHotPoint(int16_t& x, int16_t& y) const {
    Layout();
    MNU_CArea* item = m_ItemLink.m_pTarget;
    if (!item || m_iCurrent < 0) {
        MNU_CWidget::GetHotPoint(x, y);
        return;
    }
    const int slot = m_iCurrent - m_metrics.m_iFirstItem;
    const bool shown = slot >= 0 && slot < m_metrics.m_iDrawCount;
    MNU_ASSERT_TEXT(shown, "iCurrentItemButton < m_metrics.m_iDrawCount", kFile);
    if (!shown) {
        MNU_CWidget::GetHotPoint(x, y);
        return;
    }
    const MNU_SRect r = Sized(item, m_ItemsRect.left, m_ItemsRect.top);
    const int h = r.bottom - r.top;
    x = static_cast<int16_t>(r.left + (r.right - r.left) / 2);
    // The point lies in the middle across and three quarters down the entry. With the slots
    // starting at 100, a height of 40 and slot 2, y is 100 + 80 + 30 = 210.
    y = static_cast<int16_t>(r.top + slot * h + h * 3 / 4);
}

// Relies on the rects and metrics of a preceding Layout, which both callers run first. Reserved
// slots beyond the drawn entries answer PART_NONE.
int MNU_CList::ItemAt(int16_t x, int16_t y) const {
    MNU_CArea* item = m_ItemLink.m_pTarget;
    if (!item || !m_ItemsRect.Contains(x, y)) return PART_NONE;
    MNU_SRect slot = Sized(item, m_ItemsRect.left, m_ItemsRect.top);
    const int h = slot.bottom - slot.top;
    for (int i = 0; i < m_metrics.m_iDrawCount; ++i, Shift(slot, 0, h)) {
        if (!slot.Contains(x, y)) continue;
        const int index = m_metrics.m_iFirstItem + i;
        const bool exists = index < static_cast<int>(m_Items.size());
        MNU_ASSERT_TEXT(exists, "m_metrics.m_iFirstItem + iButtonIndex < m_Items.size()", kFile);
        return exists ? index : PART_NONE;
    }
    return PART_NONE;
}

int MNU_CList::PartAt(int16_t x, int16_t y) const {
    Layout();
    // The header is no target while the first entry is current, as it could not scroll further;
    // the footer likewise at the last entry.
    if (m_HeaderLink.m_pTarget && m_HeaderRect.Contains(x, y) && m_iCurrent != 0) return PART_HEADER;
    if (m_FooterLink.m_pTarget && m_FooterRect.Contains(x, y) && m_iCurrent != Last()) return PART_FOOTER;
    return ItemAt(x, y);
}

void MNU_CList::DrawEntry(int iIndex, int iSlot) const {
    MNU_CArea* item = m_ItemLink.m_pTarget;
    const MenuListEntry& entry = m_Items[static_cast<size_t>(iIndex)];
    int state = MNU_FS_ENABLED;
    // Pressed outranks hovered, and both outrank selected. The selected look also needs
    // m_bShowCurrent and either the focus or m_bShowUnfocused.
    if (iIndex == m_iPressed) {
        state = MNU_FS_PRESSED;
    } else if (iIndex == m_iHovered) {
        state = MNU_FS_OVER;
    } else if (iIndex == m_iCurrent && m_bShowCurrent && (m_bShowUnfocused || m_bFocused)) {
        state = MNU_FS_SELECTED;
    }
    // All entries share this one area, so its state is set anew before each is drawn.
    Show(item, state);
    MNU_SRect bounds;
    item->GetBounds(bounds);
    MNU_CDisplayStack::Push(MNU_CPositionData(
        m_ItemsRect.left, static_cast<int16_t>(m_ItemsRect.top + iSlot * (bounds.bottom - bounds.top)), 0.0f));
    if (m_ColumnNames.empty()) {
        // The override is a pointer into the entry and is shared by everything drawn, so it is set
        // back to null before returning.
        MNU_CDisplayStack::m_pTextOverride = &entry.m_Label;
        item->Draw();
    } else {
        MNU_ASSERT_TEXT(m_ColumnNames.size() == entry.m_Columns.size(),
                        "m_ColumnNames.size() == m_Items[iIndex].m_Columns.size()", kFile);
        // With columns, an element named after a column shows that column's text and material, and
        // the others show the entry's label. Both overrides are set again for each element, so
        // that one column's material does not carry over to the next.
        for (MNU_CElement* e : item->GetElements()) {
            const auto named = std::find(m_ColumnNames.begin(), m_ColumnNames.end(), e->GetName());
            MNU_CDisplayStack::m_pTextOverride = &entry.m_Label;
            MNU_CDisplayStack::m_pMaterialOverride = nullptr;
            if (named != m_ColumnNames.end()) {
                // A column the entry lacks is not drawn.
                const auto column = static_cast<size_t>(named - m_ColumnNames.begin());
                if (column >= entry.m_Columns.size()) continue;
                MNU_CDisplayStack::m_pTextOverride = &entry.m_Columns[column].m_Text;
                MNU_CDisplayStack::m_pMaterialOverride = entry.m_Columns[column].m_pMaterial;
            }
            e->Draw();
        }
    }
    MNU_CDisplayStack::m_pTextOverride = nullptr;
    MNU_CDisplayStack::m_pMaterialOverride = nullptr;
    MNU_CDisplayStack::Drop();
}

void MNU_CList::Draw() {
    // Refreshes the rects and the window that the rest of this method and DrawEntry read.
    Layout();
    const bool empty = m_Items.empty();
    auto draw_end = [](MNU_CArea* area, const MNU_SRect& r, int state) {
        if (!area) return;
        Show(area, state);
        MNU_CDisplayStack::Push(MNU_CPositionData(r.left, r.top, 0.0f));
        area->Draw();
        MNU_CDisplayStack::Drop();
    };
    draw_end(m_HeaderLink.m_pTarget, m_HeaderRect,
             EndState(empty || m_iCurrent == 0, m_iPressed == PART_HEADER, m_iHovered == PART_HEADER));
    if (m_ItemLink.m_pTarget) {
        for (int i = 0; i < m_metrics.m_iDrawCount; ++i) DrawEntry(m_metrics.m_iFirstItem + i, i);
    }
    draw_end(m_FooterLink.m_pTarget, m_FooterRect,
             EndState(empty || m_iCurrent == Last(), m_iPressed == PART_FOOTER, m_iHovered == PART_FOOTER));
}

bool MNU_CList::OnKeyDown(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bInteractive;
    // The handlers' answer is not used here: the list moves its entry whether or not one of them
    // took the key.
    f->OnKeyDown(event);
    if (!m_bInteractive) return true;
    bool changed = false;
    switch (event.ul_Key) {
        case 35: changed = SelectLast(); break;
        case 36: changed = SelectFirst(); break;
        case 38:
            changed = SelectPrevious();
            // At the first entry nothing changes, and the key then moves the focus out of the list
            // instead. Key 40 does the same at the last entry.
            if (!changed) f->Navigate(MNU_DIR_UP);
            break;
        case 40:
            changed = SelectNext();
            if (!changed) f->Navigate(MNU_DIR_DOWN);
            break;
        case 37: f->Navigate(MNU_DIR_LEFT); break;
        case 39: f->Navigate(MNU_DIR_RIGHT); break;
        default: break;
    }
    if (changed) {
        // Its handlers learn of the new entry as of a new focus.
        f->SetFocus();
        // The window may have scrolled under the pointer, so the old marks no longer fit.
        m_iPressed = m_iHovered = PART_NONE;
    }
    return false;
}

bool MNU_CList::OnKeyUp(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bInteractive;
    f->OnKeyUp(event);
    if (!m_bInteractive) return true;
    // Activation and cancelling happen on release; other keys leave the pressed and hovered marks
    // alone.
    if (event.ul_Key == 13 || event.ul_Key == 128) {
        f->Activate();
    } else if (event.ul_Key == 27 || event.ul_Key == 129 || event.ul_Key == 133) {
        f->Cancel();
    } else {
        return false;
    }
    m_iPressed = m_iHovered = PART_NONE;
    return true;
}

bool MNU_CList::OnPointerDown(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bInteractive;
    f->OnPointerDown(event);
    if (!m_bInteractive) return true;
    // Only marks the part. The current entry changes on release.
    m_iPressed = m_iHovered = PartAt(event.w_X, event.w_Y);
    return false;
}

bool MNU_CList::OnPointerMove(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bInteractive;
    f->OnPointerMove(event);
    if (!m_bInteractive) return true;
    m_iHovered = PartAt(event.w_X, event.w_Y);
    // Moving off the pressed part drops the press, and moving back does not restore it.
    if (m_iHovered != m_iPressed) m_iPressed = PART_NONE;
    return false;
}

bool MNU_CList::OnPointerLeave(MNU_CElement* pElement) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bInteractive;
    f->OnPointerLeave();
    if (!m_bInteractive) return true;
    m_iPressed = m_iHovered = PART_NONE;
    return false;
}

bool MNU_CList::OnPointerUp(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bInteractive;
    f->OnPointerUp(event);
    if (!m_bInteractive) return true;
    // The current entry may have changed since the last layout, and ItemAt and the rects below
    // need fresh values.
    Layout();
    const int16_t x = event.w_X, y = event.w_Y;
    if (m_iPressed == PART_HEADER && m_HeaderRect.Contains(x, y)) {
        if (SelectPrevious()) f->SetFocus();
    } else if (m_iPressed == PART_FOOTER && m_FooterRect.Contains(x, y)) {
        if (SelectNext()) f->SetFocus();
    } else {
        if (m_iPressed >= 0 && ItemAt(x, y) == m_iPressed) {
            // Set before SetFocus, so that handlers told of the focus already find the new entry,
            // and before Activate, which acts on it. The test for 0 and above tells entries from
            // the PART_ values kept in the same field.
            m_iCurrent = m_iPressed;
            f->SetFocus();
        }
        f->Activate();
    }
    // The hover mark stays, as the pointer has not moved.
    m_iPressed = PART_NONE;
    return false;
}

void MNU_CList::OnStateChanged(MNU_CElement* pFocusable) {
    MNU_ASSERT(pFocusable, kFile);
    // Kept for DrawEntry, which shows the selected look by it. An element of another kind leaves
    // the flag unchanged.
    if (auto* f = dynamic_cast<MNU_CFocusable*>(pFocusable)) m_bFocused = f->HasFocus();
}
