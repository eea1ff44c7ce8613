#pragma once
// Pages: an area whose elements are the widgets of one screen, with the
// run-time state that makes it interactive (focus, hover, press, capture),
// the page handlers of the front end and a stack of pointer cursors.

#include <vector>

#include "Menus/Common/MNU_Area.h"
#include "Menus/Common/MNU_Focusable.h"

class MNU_CPage;

class MNU_CPageHandler {
public:
    virtual ~MNU_CPageHandler() = default;
    virtual bool OnShow(MNU_CPage*) { return false; }
    virtual bool OnHide(MNU_CPage*) { return false; }
    virtual bool OnCovered(MNU_CPage*, MNU_CPage* /*pTop*/) { return false; }
    virtual bool OnUncovered(MNU_CPage*, MNU_CPage* /*pLeft*/) { return false; }
    virtual bool OnUpdate(MNU_CPage*, float /*frame_time*/) { return false; }
    bool m_bEnabled = true;
};

class MNU_CPage : public MNU_CArea {
public:
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitPage(this); }
    int GetTagType() const override { return MNU_TAG_PAGE; }
    void Update(float frame_time) override;

    void AddHandler(MNU_CPageHandler* pHandler);
    void AddFocusHandler(MNU_CFocusHandler* pHandler);
    void AddElementHandler(MNU_CElementHandler* pHandler);
    void SetCursor(MNU_CCursor* pCursor, bool play);
    MNU_CCursor* RemoveCursor();
    MNU_CCursor* GetCursor() const { return m_Cursors.empty() ? nullptr : m_Cursors.back(); }
    void DrawCursor(int16_t x, int16_t y);

    void NotifyShow();
    void NotifyHide();
    void NotifyCovered(MNU_CPage* pTop);
    void NotifyUncovered(MNU_CPage* pLeft);

    // The last element (in element order) whose widget's rectangle holds the
    // point, edges included; none otherwise.
    MNU_CElement* HitTest(int16_t x, int16_t y) const;
    void SyncFocus();
    void UpdateCapture(MNU_CElement* pElement);
    void HandlePointerMove(const MNU_tdst_PointerEvent& event);

    MNU_CFocusable* m_pFocused = nullptr;
    MNU_CElement* m_pHovered = nullptr;
    MNU_CElement* m_pPressed = nullptr;
    MNU_CElement* m_pCaptured = nullptr;

private:
    template <class F>
    void Dispatch(F&& call) {
        for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it) {
            if ((*it)->m_bEnabled && call(*it)) return;
        }
    }

    std::vector<MNU_CPageHandler*> m_Handlers;  // not owned
    std::vector<MNU_CCursor*> m_Cursors;        // not owned
};
