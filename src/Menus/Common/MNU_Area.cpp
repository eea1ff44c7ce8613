/*
 * Runs a timeline of elements: Update advances the time while it plays, SetTime poses the elements
 * at that time, and Draw draws them in list order when the area is visible. The cursor wraps the
 * same drawing in a display stack entry that carries its offset.
 */
#include "Menus/Common/MNU_Area.h"

#include <algorithm>

#include "Menus/Common/MNU_DisplayStack.h"

MNU_CArea::~MNU_CArea() {
    for (MNU_CElement* e : m_Elements) delete e;
}

void MNU_CArea::Update(float frame_time) {
    if (m_bPlaying) SetTime(m_fTime + frame_time, true);
}

void MNU_CArea::DrawElements() {
    for (MNU_CElement* e : m_Elements) e->Draw();
}

void MNU_CArea::Draw() {
    if (m_bVisible) DrawElements();
}

void MNU_CArea::SetTime(float t, bool run_actions) {
    m_fTime = t;
    for (size_t i = 0; i < m_Elements.size(); ++i) {
        m_Elements[i]->SetTime(t, m_FrameMs, run_actions);
        // A frame action moved this tag: the jump posed every element at its
        // new time already; posing the rest at the old one would undo it.
        if (m_fTime != t) break;
    }
}

void MNU_CArea::GetBounds(MNU_SRect& rect) const {
    // The default rectangle takes part in the union, so it stays inside the result.
    rect = MNU_SRect{};
    for (const MNU_CElement* e : m_Elements) {
        if (!e->GetWidget()) continue;
        // Starting from the running box keeps the result unchanged when a widget's GetRect returns
        // without writing.
        MNU_SRect r = rect;
        e->GetWidget()->GetRect(r);
        rect.left = std::min(rect.left, r.left);
        rect.top = std::min(rect.top, r.top);
        rect.right = std::max(rect.right, r.right);
        rect.bottom = std::max(rect.bottom, r.bottom);
    }
}

void MNU_CArea::SetVisible(bool visible, bool also_elements) {
    m_bVisible = visible;
    if (also_elements) {
        for (MNU_CElement* e : m_Elements) e->m_bVisible = visible;
    }
}

void MNU_CCursor::Draw() {
    MNU_CPositionData placement(m_OffsetX, m_OffsetY, 0.0f);
    MNU_CPositionData combined;
    // Only the top stack entry is applied to what is drawn, so the offset is combined with the
    // current top before the push.
    MNU_CDisplayStack::Apply(combined, placement);
    MNU_CDisplayStack::Push(combined);
    if (m_bVisible) DrawElements();
    MNU_CDisplayStack::Drop();
}
