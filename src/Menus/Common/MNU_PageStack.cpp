/*
 * Keeps the open pages in order and passes frame, draw, key and pointer calls on to them. Push and
 * RemoveTopPage change m_Entries, notify the pages concerned and keep m_nCount and m_iVisibleBase
 * in step with it. Pages from that base to the end are visible, and the last one receives the
 * input. A change of the stack can put another page under a resting pointer, so both methods end
 * by replaying the stored position through RefreshHover.
 */
#include "Menus/Common/MNU_PageStack.h"

#include "Menus/Common/MNU_Assert.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_PageStack.cpp";
}

void MNU_CPageStack::RefreshHover() {
    if (MNU_CPage* top = Top()) top->HandlePointerMove({0, m_PointerX, m_PointerY});
}

void MNU_CPageStack::Push(MNU_CPage* pPage, bool replace) {
    MNU_ASSERT(pPage, kFile);
    if (!pPage) return;
    // The first page starts a group even without `replace`, so the entry at m_iVisibleBase has
    // m_bReplace set. With A and B open at base 0, pushing C with `replace` hides B, then A, and
    // moves the base to 2; pushing D without it covers only C and leaves the base at 2.
    const bool starts_group = replace || m_Entries.empty();
    if (m_bActive) {
        for (int32_t i = static_cast<int32_t>(m_Entries.size()) - 1; i >= m_iVisibleBase && i >= 0; --i) {
            if (starts_group) {
                m_Entries[static_cast<size_t>(i)].m_pPage->NotifyHide();
            } else {
                m_Entries[static_cast<size_t>(i)].m_pPage->NotifyCovered(pPage);
            }
        }
    }
    m_Entries.push_back({pPage, starts_group});
    if (starts_group) m_iVisibleBase = static_cast<int32_t>(m_Entries.size()) - 1;
    m_nCount = static_cast<int32_t>(m_Entries.size());
    if (m_bActive) pPage->NotifyShow();
    if (m_bAnimate) {
        pPage->SetTime(0.0f, true);
        pPage->m_bPlaying = true;
    }
    RefreshHover();
}

void MNU_CPageStack::RemoveTopPage(bool whole_group) {
    bool group_closed = false;
    while (!m_Entries.empty()) {
        const Entry top = m_Entries.back();
        // The closing page is still in m_Entries while it and the pages below are notified; it is
        // popped afterwards.
        if (m_bActive) top.m_pPage->NotifyHide();
        if (m_bAnimate) top.m_pPage->m_bPlaying = false;
        if (top.m_bReplace) {
            group_closed = true;
        } else if (m_bActive) {
            // Goes from the page below the top down to the first of the group and stops there,
            // since groups further down are hidden.
            for (size_t i = m_Entries.size() - 1; i-- > 0;) {
                m_Entries[i].m_pPage->NotifyUncovered(top.m_pPage);
                if (m_Entries[i].m_bReplace) break;
            }
        }
        m_Entries.pop_back();
        m_nCount = static_cast<int32_t>(m_Entries.size());
        if (!whole_group || group_closed) break;
    }
    m_iVisibleBase = 0;
    for (size_t i = m_Entries.size(); i-- > 0;) {
        if (m_Entries[i].m_bReplace) {
            m_iVisibleBase = static_cast<int32_t>(i);
            break;
        }
    }
    // Closing a group reveals the one below, whose pages were hidden when it was replaced and now
    // need NotifyShow, base page first. If the group is still open, its pages stayed visible and
    // NotifyUncovered was enough.
    if (group_closed) {
        for (size_t i = static_cast<size_t>(m_iVisibleBase); i < m_Entries.size(); ++i) {
            MNU_CPage* page = m_Entries[i].m_pPage;
            if (m_bAnimate) page->SetTime(0.0f, true);
            if (m_bActive) page->NotifyShow();
        }
    }
    RefreshHover();
}

MNU_CPage* MNU_CPageStack::GetPage(bool group_base) const {
    if (m_Entries.empty()) return nullptr;
    return group_base ? m_Entries[static_cast<size_t>(m_iVisibleBase)].m_pPage : m_Entries.back().m_pPage;
}

void MNU_CPageStack::Update(float frame_time) {
    // A handler may open or close pages while it runs: indices, not iterators.
    for (size_t i = static_cast<size_t>(m_iVisibleBase); i < m_Entries.size(); ++i) {
        m_Entries[i].m_pPage->Update(frame_time);
    }
}

// Goes from the group base up, so that upper pages come over lower ones and the pointer cursor
// over them all.
void MNU_CPageStack::Draw() {
    for (size_t i = static_cast<size_t>(m_iVisibleBase); i < m_Entries.size(); ++i) m_Entries[i].m_pPage->Draw();
    if (MNU_CPage* top = Top()) top->DrawCursor(m_PointerX, m_PointerY);
}

void MNU_CPageStack::OnKeyDown(const MNU_tdst_KeyEvent& event) {
    MNU_CPage* top = Top();
    if (!top || !top->m_pFocused) return;
    if (MNU_CWidget* w = top->m_pFocused->GetWidget()) w->OnKeyDown(top->m_pFocused, event);
    // `top` was taken before the widget ran, so the page that got the key is synced even if a
    // handler has opened another.
    top->SyncFocus();
}

void MNU_CPageStack::OnKeyUp(const MNU_tdst_KeyEvent& event) {
    MNU_CPage* top = Top();
    if (!top || !top->m_pFocused) return;
    if (MNU_CWidget* w = top->m_pFocused->GetWidget()) w->OnKeyUp(top->m_pFocused, event);
    top->SyncFocus();
}

void MNU_CPageStack::OnPointerDown(const MNU_tdst_PointerEvent& event) {
    m_PointerX = event.w_X, m_PointerY = event.w_Y;
    MNU_CPage* top = Top();
    if (!top) return;
    // A captured element gets the press wherever the pointer is, without a hit test.
    MNU_CElement* target = top->m_pCaptured ? top->m_pCaptured : top->HitTest(event.w_X, event.w_Y);
    top->m_pPressed = target;
    if (!target || !target->GetWidget()) return;
    // On false, which MNU_CSlider returns, the focus is moved here: the old holder loses it before
    // the new one gets it.
    if (target->GetWidget()->OnPointerDown(target, event)) {
        top->SyncFocus();
    } else if (auto* focusable = dynamic_cast<MNU_CFocusable*>(target)) {
        if (top->m_pFocused) top->m_pFocused->KillFocus();
        top->m_pFocused = focusable;
        focusable->SetFocus();
    }
    top->UpdateCapture(target);
}

void MNU_CPageStack::OnPointerUp(const MNU_tdst_PointerEvent& event) {
    m_PointerX = event.w_X, m_PointerY = event.w_Y;
    MNU_CPage* top = Top();
    if (!top) return;
    // A captured element gets the release at any position. Without capture the release must hit
    // the element that was pressed: pressing A and releasing over B calls OnPointerUp on neither.
    if (MNU_CElement* captured = top->m_pCaptured) {
        if (captured->GetWidget()) captured->GetWidget()->OnPointerUp(captured, event);
        top->SyncFocus();
        top->m_pPressed = nullptr;
        top->UpdateCapture(captured);
        return;
    }
    MNU_CElement* hit = top->HitTest(event.w_X, event.w_Y);
    if (hit && hit == top->m_pPressed && hit->GetWidget()) {
        hit->GetWidget()->OnPointerUp(hit, event);
        top->SyncFocus();
        top->UpdateCapture(hit);
    }
    top->m_pPressed = nullptr;
}

void MNU_CPageStack::OnDoubleClick(const MNU_tdst_PointerEvent& event) {
    m_PointerX = event.w_X, m_PointerY = event.w_Y;
    MNU_CPage* top = Top();
    if (!top) return;
    MNU_CElement* target = top->m_pCaptured ? top->m_pCaptured : top->HitTest(event.w_X, event.w_Y);
    if (!target || !target->GetWidget()) return;
    target->GetWidget()->OnDoubleClick(target, event);
    top->SyncFocus();
    top->UpdateCapture(target);
}

void MNU_CPageStack::OnPointerMove(const MNU_tdst_PointerEvent& event) {
    m_PointerX = event.w_X, m_PointerY = event.w_Y;
    if (MNU_CPage* top = Top()) top->HandlePointerMove(event);
}

void MNU_CPageStack::SetPointerPos(int16_t x, int16_t y) {
    m_PointerX = x, m_PointerY = y;
    RefreshHover();
}

void MNU_CPageStack::Clear() {
    m_Entries.clear();
    // GetPageCount reads this field, not the vector, so it has to be reset along with the entries.
    m_nCount = 0;
    m_iVisibleBase = 0;
}
