/*
 * Runs a slider made of up to four optional areas: a decrement and an increment part, a track and
 * a handle. Layout turns the position, the part sizes and m_fValue into the four part rectangles,
 * which hit testing, drawing and pointer following then read, so it has to run before them. Key
 * and pointer handlers change m_fValue, the pressed and hovered parts and the drag flag, and call
 * Activate on the focusable element when the rounded value has changed. OnStateChanged brings in
 * the element's focus and enabled state, on which the look and the hit test depend.
 */
#include <algorithm>

#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_Button.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Widget.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_Slider.cpp";

int Width(const MNU_SRect& r) { return r.right - r.left; }
int Height(const MNU_SRect& r) { return r.bottom - r.top; }
bool Inside(const MNU_SRect& r, int16_t x, int16_t y) {
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}
void Show(MNU_CArea* area, int state) {
    // An area that is not a button has no states to play and is left as it is.
    if (MNU_CButton* b = MNU_AsButton(area)) b->PlayState(state, false);
}
// A part's state from the slider's and its own.
int PartState(bool disabled, bool pressed, bool hovered, bool selected) {
    // The order is the priority: a disabled part ignores press and hover, and a pressed one looks
    // pressed though the pointer is also over it.
    if (disabled) return MNU_FS_DISABLED;
    if (pressed) return MNU_FS_PRESSED;
    if (hovered) return MNU_FS_OVER;
    if (selected) return MNU_FS_SELECTED;
    return MNU_FS_ENABLED;
}
}  // namespace

void MNU_CSlider::SetRange(int32_t lo, int32_t hi) {
    MNU_ASSERT_TEXT(lo < hi, "min < max", kFile);
    // An empty or reversed range is refused and the old one kept, because the value is mapped to a
    // place on the track by dividing by the range.
    if (lo >= hi) return;
    m_RangeMin = lo;
    m_RangeMax = hi;
}

bool MNU_CSlider::CanIncrease() const {
    // In whole mode the rounded value decides, so a value that already rounds to the maximum
    // counts as being there.
    return (m_Flags & F_WHOLE) ? Rounded() < m_RangeMax : m_fValue < static_cast<float>(m_RangeMax);
}

bool MNU_CSlider::CanDecrease() const {
    return (m_Flags & F_WHOLE) ? Rounded() > m_RangeMin : m_fValue > static_cast<float>(m_RangeMin);
}

void MNU_CSlider::Increase() {
    // Clamps before rounding: with a maximum of 10, a value of 9.5 goes to 10.5 and is cut to 10.
    m_fValue = std::min(m_fValue + 1.0f, static_cast<float>(m_RangeMax));
    m_fValue = static_cast<float>(Rounded());
}

void MNU_CSlider::Decrease() {
    m_fValue = std::max(m_fValue - 1.0f, static_cast<float>(m_RangeMin));
    m_fValue = static_cast<float>(Rounded());
}

void MNU_CSlider::ShowStates() const {
    const bool disabled = !(m_Flags & F_ENABLED);
    // An end part is also shown disabled when the value can go no further its way. Of the four
    // parts, only the handle shows the focus, as the selected state.
    Show(m_HeaderLink.m_pTarget, PartState(disabled || !CanDecrease(), m_iPressed == PART_DECREMENT,
                                           m_iHovered == PART_DECREMENT, false));
    Show(m_FooterLink.m_pTarget, PartState(disabled || !CanIncrease(), m_iPressed == PART_INCREMENT,
                                           m_iHovered == PART_INCREMENT, false));
    Show(m_HandleLink.m_pTarget, PartState(disabled, m_iPressed == PART_HANDLE, m_iHovered == PART_HANDLE,
                                           (m_Flags & F_FOCUSED) != 0));
    Show(m_SurfaceLink.m_pTarget,
         PartState(disabled, m_iPressed == PART_TRACK, m_iHovered == PART_TRACK, false));
}

void MNU_CSlider::Layout() const {
    // States are set before measuring, so the bounds read below are those of the state being
    // shown.
    ShowStates();
    // Both arrays, and w and h, share the order decrement, track, increment, handle. The first
    // three are laid end to end; the handle, index 3, is placed later because it needs the
    // finished track rectangle.
    MNU_SRect* rects[4] = {&m_DecrementRect, &m_TrackRect, &m_IncrementRect, &m_HandleRect};
    MNU_CArea* areas[4] = {m_HeaderLink.m_pTarget, m_SurfaceLink.m_pTarget, m_FooterLink.m_pTarget,
                           m_HandleLink.m_pTarget};
    int w[4] = {}, h[4] = {};
    for (int i = 0; i < 4; ++i) {
        *rects[i] = MNU_SRect{};
        // A missing part keeps size 0 and takes no room along the slider.
        if (!areas[i]) continue;
        MNU_SRect bounds;
        areas[i]->GetBounds(bounds);
        w[i] = Width(bounds), h[i] = Height(bounds);
    }
    int16_t px = 0, py = 0;
    m_pData->GetPosition(px, py);
    const bool vertical = m_eOrientation == 1;
    // Across the slider: the largest part; along it: decrement, track, increment.
    int across = 0;
    for (int i = 0; i < 4; ++i) across = std::max(across, vertical ? w[i] : h[i]);
    int along = vertical ? py : px;
    auto place = [&](int i, int at) {
        if (!areas[i]) return;
        const int size_along = vertical ? h[i] : w[i], size_across = vertical ? w[i] : h[i];
        // Centres the part across the slider: with a largest part of 20 and a position of 50, a
        // track 10 thick starts at 55.
        const int start_across = (vertical ? px : py) + (across - size_across) / 2;
        MNU_SRect& r = *rects[i];
        if (vertical) {
            // The initializers list left, right, top, bottom, so the two orientations differ in
            // which pair gets the length.
            r = {static_cast<int16_t>(start_across), static_cast<int16_t>(start_across + size_across),
                 static_cast<int16_t>(at), static_cast<int16_t>(at + size_along)};
        } else {
            r = {static_cast<int16_t>(at), static_cast<int16_t>(at + size_along), static_cast<int16_t>(start_across),
                 static_cast<int16_t>(start_across + size_across)};
        }
    };
    for (int i = 0; i < 3; ++i) {
        place(i, along);
        if (areas[i]) along += vertical ? h[i] : w[i];
    }
    // The handle along the track by the value.
    const int64_t range = static_cast<int64_t>(m_RangeMax) - m_RangeMin;
    MNU_ASSERT_TEXT(range > 0, "rangeSize > 0", kFile);
    const int track_start = vertical ? m_TrackRect.top : m_TrackRect.left;
    const int track_size = vertical ? Height(m_TrackRect) : Width(m_TrackRect);
    // The room the handle's start can move in. A track from 120 to 320, a handle of 10 and a
    // margin of 5 leave 180; value 5 in 0 to 10 gives offset 90, so the handle spans 215 to 225,
    // the middle of the track.
    const int usable = track_size - (vertical ? h[3] : w[3]) - 2 * m_Margin;
    int offset = 0;
    // No range, no track or a handle longer than it: the handle stays at
    // the start rather than divide by nothing or run backwards.
    if (range > 0 && track_size > 0 && usable > 0) {
        // A horizontal whole-number slider snaps the handle to its steps, while the others show
        // the exact value. With 180 usable and a range of 0 to 4, a value of 2.4 that rounds to 2
        // gives offset 90 here and 108 below.
        if (!vertical && (m_Flags & F_WHOLE)) {
            offset = static_cast<int>(usable * (static_cast<int64_t>(Rounded()) - m_RangeMin) / range);
        } else {
            offset = static_cast<int>(static_cast<float>(usable) * (m_fValue - static_cast<float>(m_RangeMin)) /
                                      static_cast<float>(range));
        }
    }
    const int margin = usable > 0 ? m_Margin : 0;
    place(3, track_start + margin + offset);
}

void MNU_CSlider::GetRect(MNU_SRect& rect) const {
    Layout();
    const MNU_SRect* rects[4] = {&m_DecrementRect, &m_IncrementRect, &m_HandleRect, &m_TrackRect};
    rect = *rects[0];
    for (const MNU_SRect* r : rects) {
        rect.left = std::min(rect.left, r->left);
        rect.top = std::min(rect.top, r->top);
        rect.right = std::max(rect.right, r->right);
        rect.bottom = std::max(rect.bottom, r->bottom);
    }
}

void MNU_CSlider::GetHotPoint(int16_t& x, int16_t& y) const {
    Layout();
    // Halfway across the handle and a quarter of its height above the bottom: a handle from 215 to
    // 225 and 52 to 68 gives (220, 64).
    x = static_cast<int16_t>(m_HandleRect.left + Width(m_HandleRect) / 2);
    y = static_cast<int16_t>(m_HandleRect.bottom - Height(m_HandleRect) / 4);
}

int MNU_CSlider::PartAt(int16_t x, int16_t y) const {
    if (!(m_Flags & F_ENABLED)) return PART_NONE;
    Layout();
    // Edges count as inside, so neighbouring parts share a line and the earlier test wins. An end
    // part at its limit is no hit. The handle is tested before the track it lies on, which would
    // otherwise take its presses.
    if (m_HeaderLink.m_pTarget && Inside(m_DecrementRect, x, y) && CanDecrease()) return PART_DECREMENT;
    if (m_FooterLink.m_pTarget && Inside(m_IncrementRect, x, y) && CanIncrease()) return PART_INCREMENT;
    if (m_HandleLink.m_pTarget && Inside(m_HandleRect, x, y)) return PART_HANDLE;
    if (m_SurfaceLink.m_pTarget && Inside(m_TrackRect, x, y)) return PART_TRACK;
    return PART_NONE;
}

void MNU_CSlider::FollowPointer(int16_t x, int16_t y) {
    const bool vertical = m_eOrientation == 1;
    const int c = vertical ? y : x;
    const int start = vertical ? m_TrackRect.top : m_TrackRect.left;
    const int end = vertical ? m_TrackRect.bottom : m_TrackRect.right;
    // Needs the track rectangle of a recent Layout. A track without length gives the minimum
    // instead of a division by zero.
    if (c < start || end <= start) {
        m_fValue = static_cast<float>(m_RangeMin);
    } else if (c > end) {
        m_fValue = static_cast<float>(m_RangeMax);
    } else {
        // Linear along the track, fraction kept: a track from 120 to 320 with range 0 to 10 and
        // the pointer at 170 gives 2.5.
        m_fValue = static_cast<float>(m_RangeMin) + static_cast<float>(m_RangeMax - m_RangeMin) *
                                                        static_cast<float>(c - start) / static_cast<float>(end - start);
    }
}

void MNU_CSlider::Draw() {
    Layout();
    // The handle comes last so that it is drawn over the track.
    const std::pair<MNU_CArea*, const MNU_SRect*> parts[4] = {{m_HeaderLink.m_pTarget, &m_DecrementRect},
                                                              {m_FooterLink.m_pTarget, &m_IncrementRect},
                                                              {m_SurfaceLink.m_pTarget, &m_TrackRect},
                                                              {m_HandleLink.m_pTarget, &m_HandleRect}};
    for (const auto& [area, rect] : parts) {
        if (!area) continue;
        MNU_CDisplayStack::Push(MNU_CPositionData(rect->left, rect->top, 0.0f));
        area->Draw();
        MNU_CDisplayStack::Drop();
    }
}

namespace {
MNU_CFocusable* Focusable(MNU_CElement* pElement) {
    MNU_ASSERT(pElement, kFile);
    return dynamic_cast<MNU_CFocusable*>(pElement);
}
}  // namespace

bool MNU_CSlider::OnKeyDown(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return false;
    f->OnKeyDown(event);
    const int before = Rounded();
    const bool vertical = m_eOrientation == 1;
    auto step = [&](bool up, int direction) {
        // Along the slider's axis a key changes the value until the limit is reached; the next
        // press moves the focus on instead.
        if (up ? CanIncrease() : CanDecrease()) {
            up ? Increase() : Decrease();
        } else {
            f->Navigate(direction);
        }
    };
    switch (event.ul_Key) {
        case 35: if (CanIncrease()) m_fValue = static_cast<float>(m_RangeMax); break;
        case 36: if (CanDecrease()) m_fValue = static_cast<float>(m_RangeMin); break;
        case 37: vertical ? (void)f->Navigate(MNU_DIR_LEFT) : step(false, MNU_DIR_LEFT); break;
        case 39: vertical ? (void)f->Navigate(MNU_DIR_RIGHT) : step(true, MNU_DIR_RIGHT); break;
        // On a vertical slider up decreases, since Layout puts the minimum at the top of the
        // track.
        case 38: vertical ? step(false, MNU_DIR_UP) : (void)f->Navigate(MNU_DIR_UP); break;
        case 40: vertical ? step(true, MNU_DIR_DOWN) : (void)f->Navigate(MNU_DIR_DOWN); break;
        default: break;
    }
    // A key ends a press or drag in progress, so later pointer moves no longer change the value.
    m_iPressed = m_iHovered = PART_NONE;
    m_Flags = static_cast<uint8_t>(m_Flags & ~F_DRAGGING);
    if (Rounded() != before) f->Activate();
    return false;
}

bool MNU_CSlider::OnKeyUp(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) {
    if (MNU_CFocusable* f = Focusable(pElement)) f->OnKeyUp(event);
    return false;
}

bool MNU_CSlider::OnPointerDown(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return false;
    f->OnPointerDown(event);
    // Pressing only records the part; the value changes on release or, for the handle, while
    // dragging.
    m_iPressed = m_iHovered = PartAt(event.w_X, event.w_Y);
    if (m_iPressed == PART_HANDLE) m_Flags |= F_DRAGGING;
    return false;
}

bool MNU_CSlider::OnPointerMove(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return false;
    f->OnPointerMove(event);
    if (m_Flags & F_DRAGGING) {
        const int before = Rounded();
        Layout();
        FollowPointer(event.w_X, event.w_Y);
        if (Rounded() != before) f->Activate();
    } else {
        m_iHovered = PartAt(event.w_X, event.w_Y);
        // Leaving the pressed part cancels the press for good: coming back before the release does
        // not restore it.
        if (m_iPressed != m_iHovered) m_iPressed = PART_NONE;
    }
    return false;
}

bool MNU_CSlider::OnPointerUp(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return false;
    f->OnPointerUp(event);
    const int part = PartAt(event.w_X, event.w_Y);
    // Acts only when released over the part that was pressed. A drag released elsewhere keeps the
    // value from its last move.
    if (part != PART_NONE && part == m_iPressed) {
        const int before = Rounded();
        switch (part) {
            case PART_DECREMENT: Decrease(); break;
            case PART_INCREMENT: Increase(); break;
            case PART_HANDLE:
                if (m_Flags & F_DRAGGING) FollowPointer(event.w_X, event.w_Y);
                break;
            default: FollowPointer(event.w_X, event.w_Y); break;
        }
        if (Rounded() != before) f->Activate();
    }
    m_iHovered = part;
    m_Flags = static_cast<uint8_t>(m_Flags & ~F_DRAGGING);
    m_iPressed = PART_NONE;
    return false;
}

bool MNU_CSlider::OnPointerLeave(MNU_CElement* pElement) {
    if (MNU_CFocusable* f = Focusable(pElement)) f->OnPointerLeave();
    // The drag flag stays set, so moves that still arrive go on dragging until a release or a key
    // clears it.
    m_iPressed = m_iHovered = PART_NONE;
    return false;
}

void MNU_CSlider::OnStateChanged(MNU_CElement* pFocusable) {
    MNU_ASSERT_TEXT(pFocusable, "pFocusable", kFile);
    auto* f = dynamic_cast<MNU_CFocusable*>(pFocusable);
    if (!f) return;
    // Replaces just these two bits; whole mode and a running drag are kept.
    m_Flags = static_cast<uint8_t>((m_Flags & ~(F_FOCUSED | F_ENABLED)) | (f->HasFocus() ? F_FOCUSED : 0) |
                                   (f->IsEnabled() ? F_ENABLED : 0));
}
