/*
 * Turns callbacks into lines of text, so a test can compare a whole sequence of notifications with
 * one expected list. The handlers and the widget append to a log the test owns and passes by
 * reference, so page, focus and widget events land in one list in the order they happened. The
 * handlers answer with a flag the test can flip, while the widget passes its input on to the real
 * widget base after logging. AddLogElement builds a ready element around such a widget, and
 * WidgetOf gets the widget back to change its flags.
 */
#pragma once
// Small recording pieces for the page, focus and widget tests: page and
// focus handlers and a widget that write what reaches them into a log.

#include <string>
#include <vector>

#include "Menus/Common/MNU_Page.h"

namespace menutest {

using Lines = std::vector<std::string>;

// Keeps a reference to the log, so the log must outlive the handler. Lines read "<name> <what>",
// and the covered and uncovered lines also name the other page, as in "A covered B".
class LogPageHandler : public MNU_CPageHandler {
public:
    LogPageHandler(Lines& log, std::string name) : log_(log), name_(std::move(name)) {}
    bool OnShow(MNU_CPage*) override { return Put("show"); }
    bool OnHide(MNU_CPage*) override { return Put("hide"); }
    bool OnCovered(MNU_CPage*, MNU_CPage* top) override { return Put(std::string("covered ") + top->GetName()); }
    bool OnUncovered(MNU_CPage*, MNU_CPage* left) override {
        return Put(std::string("uncovered ") + left->GetName());
    }
    bool OnUpdate(MNU_CPage*, float) override { return Put("update"); }
    // Returned from each callback. False lets the page go on to its older handlers; true ends the
    // round there.
    bool m_bAnswer = false;

private:
    bool Put(const std::string& what) {
        log_.push_back(name_ + " " + what);
        return m_bAnswer;
    }
    Lines& log_;
    std::string name_;
};

class LogFocusHandler : public MNU_CFocusHandler {
public:
    LogFocusHandler(Lines& log, std::string name) : log_(log), name_(std::move(name)) {}
    bool OnFocusGained(MNU_CElement* e) override { return Put(e, "gained"); }
    bool OnFocusLost(MNU_CElement* e) override { return Put(e, "lost"); }
    bool OnActivated(MNU_CElement* e) override { return Put(e, "activated"); }
    bool OnCancelled(MNU_CElement* e) override { return Put(e, "cancelled"); }
    bool OnKeyDown(MNU_CElement* e, const MNU_tdst_KeyEvent& k) override {
        return Put(e, "keydown " + std::to_string(k.ul_Key));
    }
    bool OnKeyUp(MNU_CElement* e, const MNU_tdst_KeyEvent& k) override {
        return Put(e, "keyup " + std::to_string(k.ul_Key));
    }
    bool OnPointerDown(MNU_CElement* e, const MNU_tdst_PointerEvent&) override { return Put(e, "down"); }
    bool OnPointerUp(MNU_CElement* e, const MNU_tdst_PointerEvent&) override { return Put(e, "up"); }
    bool OnPointerMove(MNU_CElement* e, const MNU_tdst_PointerEvent&) override { return Put(e, "move"); }
    bool m_bAnswer = false;

private:
    // The handler's name comes first and a colon parts it from the element, as in "F:b1 lost", so
    // these lines can't be mistaken for the widget's own "b1 down".
    bool Put(MNU_CElement* e, const std::string& what) {
        log_.push_back(name_ + ":" + e->GetName() + " " + what);
        return m_bAnswer;
    }
    Lines& log_;
    std::string name_;
};

// A focusable widget with a fixed rectangle; it logs its input and state
// changes as "<element> <what>" and then does what the widget base does.
class LogWidget : public MNU_CWidget {
public:
    LogWidget(Lines& log, MNU_SRect rect) : MNU_CWidget(new MNU_CPositionData), log_(log), rect_(rect) {}
    void Draw() override {}
    int GetType() const override { return m_eType; }
    void GetRect(MNU_SRect& r) const override { r = rect_; }
    bool CapturesPointer() const override { return m_bCaptures; }
    bool OnKeyDown(MNU_CElement* e, const MNU_tdst_KeyEvent& k) override {
        Put(e, "keydown");
        return MNU_CWidget::OnKeyDown(e, k);
    }
    bool OnKeyUp(MNU_CElement* e, const MNU_tdst_KeyEvent& k) override {
        Put(e, "keyup");
        return MNU_CWidget::OnKeyUp(e, k);
    }
    // The base still sees the press, but its answer is dropped: m_bHandlesPress decides whether
    // the page takes the press as handled, and so whether the focus moves.
    bool OnPointerDown(MNU_CElement* e, const MNU_tdst_PointerEvent& p) override {
        Put(e, "down");
        MNU_CWidget::OnPointerDown(e, p);
        return m_bHandlesPress;
    }
    bool OnPointerUp(MNU_CElement* e, const MNU_tdst_PointerEvent& p) override {
        Put(e, "up");
        return MNU_CWidget::OnPointerUp(e, p);
    }
    bool OnDoubleClick(MNU_CElement* e, const MNU_tdst_PointerEvent& p) override {
        Put(e, "double");
        return MNU_CWidget::OnDoubleClick(e, p);
    }
    bool OnPointerMove(MNU_CElement* e, const MNU_tdst_PointerEvent& p) override {
        Put(e, "move " + std::to_string(p.w_X) + "," + std::to_string(p.w_Y));
        return MNU_CWidget::OnPointerMove(e, p);
    }
    bool OnPointerEnter(MNU_CElement* e) override {
        Put(e, "enter");
        return MNU_CWidget::OnPointerEnter(e);
    }
    bool OnPointerLeave(MNU_CElement* e) override {
        Put(e, "leave");
        return MNU_CWidget::OnPointerLeave(e);
    }
    // Off unless a test sets m_bLogState, because focus and hover tests compare exact logs that
    // have no state lines. The cast is unchecked, so the element must be an MNU_CFocusable.
    void OnStateChanged(MNU_CElement* e) override {
        if (m_bLogState) Put(e, "state " + std::to_string(static_cast<MNU_CFocusable*>(e)->GetState()));
    }

    int m_eType = MNU_WT_BUTTONINST;
    bool m_bCaptures = false;
    bool m_bHandlesPress = false;
    bool m_bLogState = false;

private:
    void Put(MNU_CElement* e, const std::string& what) { log_.push_back(std::string(e->GetName()) + " " + what); }
    Lines& log_;
    MNU_SRect rect_;
};

// Adds a focusable element of a LogWidget to a page (the page owns it).
template <class Element = MNU_CFocusable>
Element* AddLogElement(MNU_CArea* page, Lines& log, const char* name, MNU_SRect rect) {
    // The name is set before any event can arrive, since each logged line starts with it.
    auto* e = new Element(new LogWidget(log, rect));
    e->SetName(name);
    e->AddKeyframe(new MNU_CKeyframe(new MNU_CPositionData));
    page->AddElement(e);
    return e;
}

// The cast is unchecked: use it just on elements made with a LogWidget, such as those from
// AddLogElement.
inline LogWidget* WidgetOf(MNU_CElement* e) { return static_cast<LogWidget*>(e->GetWidget()); }

}  // namespace menutest
