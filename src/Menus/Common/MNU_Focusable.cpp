/*
 * Keeps the enabled, pressed, hover and focus flags of an element and reports changes in two ways:
 * Notify tells the widget, Dispatch tells the focus handlers. Input events are only passed on to
 * the handlers and change no flag here. Check boxes add a checked state on top, and radio buttons
 * also clear the other buttons linked to them. Neighbour links serve both for moving the focus and
 * for finding a radio group.
 */
#include "Menus/Common/MNU_Focusable.h"

#include <algorithm>

#include "Menus/Common/MNU_Assert.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_Focusable.cpp";
}

// The order of the tests is the priority: an element that is pressed, hovered and focused at once
// reports pressed.
int MNU_CFocusable::GetState() const {
    if (!IsEnabled()) return MNU_FS_DISABLED;
    if (IsPressed()) return MNU_FS_PRESSED;
    if (IsOver()) return MNU_FS_OVER;
    if (HasFocus()) return MNU_FS_SELECTED;
    return MNU_FS_ENABLED;
}

void MNU_CFocusable::Notify() {
    if (GetWidget()) GetWidget()->OnStateChanged(this);
}

// Takes several flags at once as well, as SetEnabled does when it clears pressed and hover
// together.
void MNU_CFocusable::SetBit(uint8_t bit, bool on) {
    m_Flags = static_cast<uint8_t>(on ? m_Flags | bit : m_Flags & ~bit);
}

void MNU_CFocusable::SetEnabled(bool on) {
    if (IsEnabled() == on) return;
    SetBit(F_ENABLED, on);
    // The focus bit stays: a re-enabled element shows its focus again.
    if (!on) SetBit(F_PRESSED | F_OVER, false);
    // Called once, after all flags are final, so the widget does not see a disabled element that
    // is still pressed.
    Notify();
}

void MNU_CFocusable::SetPressed(bool on) {
    if (!IsEnabled() || IsPressed() == on) return;
    SetBit(F_PRESSED, on);
    Notify();
}

// Changes the same bit as SetFocus but tells only the widget; focus handlers are not called.
void MNU_CFocusable::SetSelected(bool on) {
    if (!IsEnabled() || HasFocus() == on) return;
    SetBit(F_FOCUSED, on);
    Notify();
}

void MNU_CFocusable::SetOver(bool on) {
    if (!IsEnabled() || IsOver() == on) return;
    SetBit(F_OVER, on);
    Notify();
}

// Runs in full even if the element already has the focus, so handlers are told again. The widget
// is notified first and has been told of the focus when they run.
void MNU_CFocusable::SetFocus() {
    if (!IsEnabled()) return;
    SetBit(F_FOCUSED, true);
    Notify();
    Dispatch([this](MNU_CFocusHandler* h) { return h->OnFocusGained(this); });
}

// Has no enabled test because the focus bit survives disabling: a disabled element must still be
// able to lose it.
void MNU_CFocusable::KillFocus() {
    SetBit(F_FOCUSED, false);
    Notify();
    Dispatch([this](MNU_CFocusHandler* h) { return h->OnFocusLost(this); });
}

void MNU_CFocusable::Activate() {
    if (!IsEnabled()) return;
    Dispatch([this](MNU_CFocusHandler* h) { return h->OnActivated(this); });
}

void MNU_CFocusable::Cancel() {
    if (!IsEnabled()) return;
    Dispatch([this](MNU_CFocusHandler* h) { return h->OnCancelled(this); });
}

bool MNU_CFocusable::OnKeyDown(const MNU_tdst_KeyEvent& e) {
    return Dispatch([&](MNU_CFocusHandler* h) { return h->OnKeyDown(this, e); });
}
bool MNU_CFocusable::OnKeyUp(const MNU_tdst_KeyEvent& e) {
    return Dispatch([&](MNU_CFocusHandler* h) { return h->OnKeyUp(this, e); });
}
bool MNU_CFocusable::OnPointerDown(const MNU_tdst_PointerEvent& e) {
    return Dispatch([&](MNU_CFocusHandler* h) { return h->OnPointerDown(this, e); });
}
bool MNU_CFocusable::OnPointerUp(const MNU_tdst_PointerEvent& e) {
    return Dispatch([&](MNU_CFocusHandler* h) { return h->OnPointerUp(this, e); });
}
bool MNU_CFocusable::OnDoubleClick(const MNU_tdst_PointerEvent& e) {
    return Dispatch([&](MNU_CFocusHandler* h) { return h->OnDoubleClick(this, e); });
}
bool MNU_CFocusable::OnPointerMove(const MNU_tdst_PointerEvent& e) {
    return Dispatch([&](MNU_CFocusHandler* h) { return h->OnPointerMove(this, e); });
}
bool MNU_CFocusable::OnPointerEnter() {
    return Dispatch([&](MNU_CFocusHandler* h) { return h->OnPointerEnter(this); });
}
bool MNU_CFocusable::OnPointerLeave() {
    return Dispatch([&](MNU_CFocusHandler* h) { return h->OnPointerLeave(this); });
}

// This list is separate from the draw handlers held by MNU_CElement.
void MNU_CFocusable::AddHandler(MNU_CFocusHandler* pHandler) {
    MNU_ASSERT(pHandler, kFile);
    if (pHandler) m_FocusHandlers.push_back(pHandler);
}

// Moves the focus to the next enabled element in one of four directions (0 to 3) and returns the
// element that should now hold it, or this one if there is nowhere to go. If the neighbour B is
// disabled and B's neighbour C is enabled, C gets the focus.
MNU_CFocusable* MNU_CFocusable::Navigate(int direction) {
    if (direction < 0 || direction > 3) return this;
    // A chain of disabled neighbours may loop without coming back here: each
    // element is visited at most once, then the walk gives up.
    std::vector<const MNU_CFocusable*> visited{this};
    MNU_CFocusable* target = m_Neighbors[direction];
    while (target && target != this && !target->IsEnabled()) {
        // Two disabled neighbours that point at each other end here on the second visit to the
        // first.
        if (std::find(visited.begin(), visited.end(), target) != visited.end()) return this;
        visited.push_back(target);
        target = target->m_Neighbors[direction];
    }
    if (!target || target == this) return this;
    // The old element loses the focus before the new one gains it, so handlers hear the loss
    // first.
    KillFocus();
    target->SetFocus();
    return target;
}

// Same priority as the base class, which also answers for the unchecked state.
int MNU_CCheckable::GetState() const {
    if (!m_bChecked) return MNU_CFocusable::GetState();
    if (!IsEnabled()) return MNU_CS_CHKDISABLED;
    if (IsPressed()) return MNU_CS_CHKPRESSED;
    if (IsOver()) return MNU_CS_CHKOVER;
    if (HasFocus()) return MNU_CS_CHKSELECTED;
    return MNU_CS_CHKENABLED;
}

// Works on disabled elements too; only Activate tests for enabled.
void MNU_CCheckable::SetChecked(bool on) {
    if (m_bChecked == on) return;
    m_bChecked = on;
    Notify();
}

void MNU_CCheckable::Activate() {
    if (!IsEnabled()) return;
    // Toggled before the handlers run, so they read the new state.
    SetChecked(!m_bChecked);
    MNU_CFocusable::Activate();
}

void MNU_CRadioButton::Activate() {
    // Activating a checked button does nothing, so the user cannot clear a group's choice this
    // way.
    if (!IsEnabled() || m_bChecked) return;
    SetChecked(true);
    MNU_CFocusable::Activate();
}

// Checking a button first clears each radio button reachable from it. In a row A, B, C with B
// checked, checking A clears B, goes on from B to C, and then checks A. Unchecking touches no
// other button.
void MNU_CRadioButton::SetChecked(bool on) {
    if (on) {
        // Depth first over radio-button neighbours; the visited list ends
        // cycles in the neighbour graph.
        std::vector<MNU_CFocusable*> group{this};
        // The lambda gets itself as a parameter because it cannot call itself by name.
        auto walk = [&](auto& self, MNU_CFocusable* from) -> void {
            for (MNU_CFocusable* n : from->m_Neighbors) {
                // The walk does not pass through other elements, so radio buttons joined only by
                // way of one form separate groups.
                if (!n || !MNU_CUtil::IsRadioButton(n)) continue;
                if (std::find(group.begin(), group.end(), n) != group.end()) continue;
                auto* radio = dynamic_cast<MNU_CCheckable*>(n);
                if (!radio) continue;
                radio->MNU_CCheckable::SetChecked(false);
                group.push_back(n);
                self(self, n);
            }
        };
        walk(walk, this);
    }
    // Comes last, so the others are already off when this one turns on.
    MNU_CCheckable::SetChecked(on);
}
