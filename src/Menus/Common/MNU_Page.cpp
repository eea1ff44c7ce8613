/*
 * Runs a menu page: advances it with the frame time, keeps a stack of cursors, passes page events
 * to its handlers and routes pointer moves to element widgets. While m_pCaptured is set, that
 * element receives the moves; otherwise HitTest picks one, and m_pHovered remembers it so that a
 * change of element can send leave and enter. NotifyHide clears both pointers.
 */
#include "Menus/Common/MNU_Page.h"

#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_DisplayStack.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_Page.cpp";
}

void MNU_CPage::Update(float frame_time) {
    MNU_CArea::Update(frame_time);
    if (MNU_CCursor* cursor = GetCursor()) cursor->Update(frame_time);
    Dispatch([&](MNU_CPageHandler* h) { return h->OnUpdate(this, frame_time); });
}

void MNU_CPage::AddHandler(MNU_CPageHandler* pHandler) {
    MNU_ASSERT(pHandler, kFile);
    if (pHandler) m_Handlers.push_back(pHandler);
}

void MNU_CPage::AddFocusHandler(MNU_CFocusHandler* pHandler) {
    // Reaches only the elements present now; one added later does not get the handler.
    for (MNU_CElement* e : GetElements()) {
        if (auto* f = dynamic_cast<MNU_CFocusable*>(e)) f->AddHandler(pHandler);
    }
}

void MNU_CPage::AddElementHandler(MNU_CElementHandler* pHandler) {
    for (MNU_CElement* e : GetElements()) e->AddHandler(pHandler);
}

void MNU_CPage::SetCursor(MNU_CCursor* pCursor, bool play) {
    MNU_ASSERT(pCursor, kFile);
    if (!pCursor) return;
    // Rewinds the cursor before it goes on the stack. RemoveCursor does not rewind the one it
    // uncovers, which keeps its time.
    pCursor->SetTime(0.0f, true);
    pCursor->m_bPlaying = play;
    m_Cursors.push_back(pCursor);
}

MNU_CCursor* MNU_CPage::RemoveCursor() {
    if (m_Cursors.empty()) return nullptr;
    MNU_CCursor* last = m_Cursors.back();
    m_Cursors.pop_back();
    return last;
}

void MNU_CPage::DrawCursor(int16_t x, int16_t y) {
    MNU_CCursor* cursor = GetCursor();
    if (!cursor) return;
    MNU_CPositionData at(x, y, 0.0f);
    MNU_CPositionData placed;
    MNU_CDisplayStack::Apply(placed, at);
    // Push and Drop must stay paired around Draw; the return for a missing cursor comes before the
    // push, so the stack stays balanced.
    MNU_CDisplayStack::Push(placed);
    cursor->Draw();
    MNU_CDisplayStack::Drop();
}

void MNU_CPage::NotifyShow() {
    Dispatch([&](MNU_CPageHandler* h) { return h->OnShow(this); });
}

void MNU_CPage::NotifyHide() {
    // The leave call and the clearing come before OnHide, so handlers run with neither hover nor
    // capture set.
    if (m_pHovered) {
        if (MNU_CWidget* w = m_pHovered->GetWidget()) w->OnPointerLeave(m_pHovered);
        m_pHovered = nullptr;
    }
    m_pCaptured = nullptr;
    Dispatch([&](MNU_CPageHandler* h) { return h->OnHide(this); });
}

void MNU_CPage::NotifyCovered(MNU_CPage* pTop) {
    Dispatch([&](MNU_CPageHandler* h) { return h->OnCovered(this, pTop); });
}

void MNU_CPage::NotifyUncovered(MNU_CPage* pLeft) {
    Dispatch([&](MNU_CPageHandler* h) { return h->OnUncovered(this, pLeft); });
}

MNU_CElement* MNU_CPage::HitTest(int16_t x, int16_t y) const {
    const auto& elements = GetElements();
    // Searches from the back, so where rectangles overlap the later element wins. Both edges count
    // as inside: left 10 and right 20 accept x from 10 to 20.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        MNU_CElement* e = *it;
        if (!e->GetWidget() || !MNU_CUtil::IsFocusable(e)) continue;
        MNU_SRect r;
        e->GetWidget()->GetRect(r);
        if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) return e;
    }
    return nullptr;
}

void MNU_CPage::SyncFocus() {
    for (MNU_CElement* e : GetElements()) {
        auto* f = dynamic_cast<MNU_CFocusable*>(e);
        if (f && f->HasFocus()) {
            m_pFocused = f;
            return;
        }
    }
}

void MNU_CPage::UpdateCapture(MNU_CElement* pElement) {
    MNU_ASSERT(pElement, kFile);
    if (!pElement) return;
    MNU_CWidget* w = pElement->GetWidget();
    // An element whose widget does not capture the pointer also ends an earlier capture.
    m_pCaptured = w && w->CapturesPointer() ? pElement : nullptr;
}

void MNU_CPage::HandlePointerMove(const MNU_tdst_PointerEvent& event) {
    // A captured element gets moves even outside its rectangle, and m_pHovered stays unchanged
    // until the capture ends.
    if (m_pCaptured) {
        if (MNU_CWidget* w = m_pCaptured->GetWidget()) w->OnPointerMove(m_pCaptured, event);
        return;
    }
    MNU_CElement* hit = HitTest(event.w_X, event.w_Y);
    if (hit != m_pHovered) {
        if (m_pHovered && m_pHovered->GetWidget()) m_pHovered->GetWidget()->OnPointerLeave(m_pHovered);
        m_pHovered = hit;
        if (hit && hit->GetWidget()) hit->GetWidget()->OnPointerEnter(hit);
    }
    if (hit && hit->GetWidget()) hit->GetWidget()->OnPointerMove(hit, event);
}
