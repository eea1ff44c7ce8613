/*
 * Gives widgets their default answers to input and geometry queries, and makes area instances show
 * the area they link to. An input event goes to the element's focus handlers if it has them, and
 * the default then reports it as not handled. An area instance takes its drawing and bounds from
 * the link's target, placed by its own data; without a target it draws nothing.
 */
#include "Menus/Common/MNU_Widget.h"

#include "Menus/Common/MNU_Area.h"
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_Focusable.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_Widget.cpp";

// The focus handlers of a focusable element; other elements have none.
MNU_CFocusable* Handlers(MNU_CElement* pElement) {
    MNU_ASSERT(pElement, kFile);
    // A null element gives null here too, so the callers' test skips the handler if execution
    // continues past the assertion.
    return dynamic_cast<MNU_CFocusable*>(pElement);
}
}  // namespace

bool MNU_CWidget::OnKeyDown(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) {
    if (MNU_CFocusable* f = Handlers(pElement)) f->OnKeyDown(event);
    // False even after a handler ran: its outcome is not passed on. A widget that consumes keys
    // overrides this.
    return false;
}
bool MNU_CWidget::OnKeyUp(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) {
    if (MNU_CFocusable* f = Handlers(pElement)) f->OnKeyUp(event);
    return false;
}
bool MNU_CWidget::OnPointerDown(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    if (MNU_CFocusable* f = Handlers(pElement)) f->OnPointerDown(event);
    return false;
}
bool MNU_CWidget::OnPointerUp(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    if (MNU_CFocusable* f = Handlers(pElement)) f->OnPointerUp(event);
    return false;
}
bool MNU_CWidget::OnDoubleClick(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    if (MNU_CFocusable* f = Handlers(pElement)) f->OnDoubleClick(event);
    return false;
}
bool MNU_CWidget::OnPointerMove(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    if (MNU_CFocusable* f = Handlers(pElement)) f->OnPointerMove(event);
    return false;
}
bool MNU_CWidget::OnPointerEnter(MNU_CElement* pElement) {
    if (MNU_CFocusable* f = Handlers(pElement)) f->OnPointerEnter();
    return false;
}
bool MNU_CWidget::OnPointerLeave(MNU_CElement* pElement) {
    if (MNU_CFocusable* f = Handlers(pElement)) f->OnPointerLeave();
    return false;
}

void MNU_CWidget::GetRect(MNU_SRect& rect) const {
    if (!MNU_CUtil::IsRectState(GetType())) return;
    if (auto* data = dynamic_cast<const MNU_CRectData*>(m_pData.get())) rect = data->m_Rect;
}

// The middle across and a quarter of the height up from the bottom: left 10, right 110, top 20,
// bottom 60 give (60, 50).
void MNU_CWidget::GetHotPoint(int16_t& x, int16_t& y) const {
    MNU_SRect r;
    GetRect(r);
    x = static_cast<int16_t>(r.left + (r.right - r.left) / 2);
    y = static_cast<int16_t>(r.bottom - (r.bottom - r.top) / 4);
}

void MNU_CAreaInstance::Update(float t) {
    if (m_bSynchronized && m_Link.m_pTarget) m_Link.m_pTarget->SetTime(t, true);
}

void MNU_CAreaInstance::Draw() {
    if (!m_Link.m_pTarget) return;
    // Push and Drop must stay paired, which is why a missing target returns before the push.
    MNU_CDisplayStack::Push(*m_pData);
    m_Link.m_pTarget->Draw();
    MNU_CDisplayStack::Drop();
}

void MNU_CAreaInstance::GetRect(MNU_SRect& rect) const {
    rect = MNU_SRect{};
    if (!m_Link.m_pTarget) return;
    m_Link.m_pTarget->GetBounds(rect);
    int16_t x = 0, y = 0;
    // The target's bounds are shifted, not resized: left 5 and right 45 at x 100 become 105 and
    // 145.
    m_pData->GetPosition(x, y);
    rect.left = static_cast<int16_t>(rect.left + x);
    rect.right = static_cast<int16_t>(rect.right + x);
    rect.top = static_cast<int16_t>(rect.top + y);
    rect.bottom = static_cast<int16_t>(rect.bottom + y);
}
