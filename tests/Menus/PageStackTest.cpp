// The page stack's groups, notifications and input routing, and the pages'
// hit test, hover, capture, handlers and cursors.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "MenuPieces.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_PageStack.h"

using namespace menutest;

namespace {

// Holds a bare page stack and owns the pages and handlers put on it. The log is declared first, so
// it is destroyed last and the handlers' references to it stay valid.
struct PageStack : MenuTest {
    Lines log;
    MNU_CPageStack stack;
    std::vector<std::unique_ptr<MNU_CPage>> pages;
    std::vector<std::unique_ptr<LogPageHandler>> handlers;

    // The handler takes the page's name, so a log line tells which page was notified. It answers
    // false, so handlers added earlier would still run.
    MNU_CPage* NewPage(const char* name) {
        pages.push_back(std::make_unique<MNU_CPage>());
        MNU_CPage* p = pages.back().get();
        p->SetName(name);
        handlers.push_back(std::make_unique<LogPageHandler>(log, name));
        p->AddHandler(handlers.back().get());
        return p;
    }
};

// Walks one stack through opening, replacing and closing pages. After each step it checks the
// notices sent, the pages restarted, both ends of the visible group, and which pages an update
// reaches.
TEST_F(PageStack, GroupsNotifyRestartAndUpdate) {
    MNU_CPage* a = NewPage("A");
    MNU_CPage* b = NewPage("B");
    MNU_CPage* c = NewPage("C");
    struct Step {
        const char* what;
        std::function<void()> run;
        Lines log;
        std::vector<const MNU_CPage*> visible;  // updated, bottom first
        std::set<const MNU_CPage*> restarted;   // played again from time 0
    };
    // Each step works on the stack the one before left.
    const std::vector<Step> steps = {
        {"first page starts a group", [&] { stack.Push(a, false); }, {"A show"}, {a}, {a}},
        {"B opens over A", [&] { stack.Push(b, false); }, {"A covered B", "B show"}, {a, b}, {b}},
        {"C replaces A and B", [&] { stack.Push(c, true); }, {"B hide", "A hide", "C show"}, {c}, {c}},
        {"C leaves: A and B shown again", [&] { stack.RemoveTopPage(false); }, {"C hide", "A show", "B show"},
         {a, b}, {a, b}},
        {"B leaves: A uncovered, not shown", [&] { stack.RemoveTopPage(false); }, {"B hide", "A uncovered B"},
         {a}, {}},
        {"the whole group A, B, C",
         [&] {
             // Clearing the log inside the step hides the notices of these two pushes, but their
             // restarts still count. That is why B and C are expected as restarted although the
             // removal itself restarts nothing.
             stack.Push(b, false);
             stack.Push(c, false);
             log.clear();
             stack.RemoveTopPage(true);
         },
         {"C hide", "B uncovered C", "A uncovered C", "B hide", "A uncovered B", "A hide"},
         {},
         {b, c}},
    };
    for (const Step& step : steps) {
        log.clear();
        // A time other than 0 makes a restart visible: a page still at 5 after the step was not
        // played again. The update further down moves the times, so they are set anew for each
        // step.
        for (MNU_CPage* p : {a, b, c}) p->m_fTime = 5.0f;
        step.run();
        EXPECT_EQ(log, step.log) << step.what;
        for (MNU_CPage* p : {a, b, c}) {
            EXPECT_EQ(p->m_fTime == 0.0f, step.restarted.count(p) == 1) << step.what << " " << p->GetName();
        }
        EXPECT_EQ(stack.GetPageCount(), static_cast<int32_t>(stack.m_Entries.size()));
        // With true the stack gives the bottom page of the visible group, with false the top one;
        // both are null when it is empty. In the second step that is A and B.
        EXPECT_EQ(stack.GetPage(true), step.visible.empty() ? nullptr : step.visible.front()) << step.what;
        EXPECT_EQ(stack.GetPage(false), step.visible.empty() ? nullptr : step.visible.back()) << step.what;
        log.clear();
        // Pages hidden under a newer group must get no update, so with C alone visible the log
        // holds just "C update".
        stack.Update(0.25f);
        Lines updated;
        for (const MNU_CPage* p : step.visible) updated.push_back(std::string(p->GetName()) + " update");
        EXPECT_EQ(log, updated) << step.what;
    }
    EXPECT_EQ(stack.GetPageCount(), 0);
    // Removing the whole group must also bring the index of the first visible page back to the
    // start.
    EXPECT_EQ(stack.m_iVisibleBase, 0);
    EXPECT_FALSE(a->m_bPlaying) << "a removed page stops playing";
}

TEST_F(PageStack, GetPageWithAndWithoutTheGroupFlag) {
    MNU_CPage* a = NewPage("A");
    MNU_CPage* b = NewPage("B");
    EXPECT_EQ(stack.GetPage(true), nullptr);
    EXPECT_EQ(stack.GetPage(false), nullptr);
    stack.Push(a, true);
    stack.Push(b, false);
    EXPECT_EQ(stack.GetPage(true), a);
    EXPECT_EQ(stack.GetPage(false), b);
}

// With both flags off a page can be pushed and removed without a notice and without its time going
// back to 0. The time of 2 would show a restart.
TEST_F(PageStack, InactiveStackTellsPagesNothing) {
    MNU_CPage* a = NewPage("A");
    stack.m_bActive = false;
    stack.m_bAnimate = false;
    a->m_fTime = 2.0f;
    stack.Push(a, true);
    stack.RemoveTopPage(false);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a->m_fTime, 2.0f);
}

// a1 and b1 cover the same rectangle, so input that leaked to the page below would show up as an
// "a1" line.
TEST_F(PageStack, KeysAndPointerReachOnlyTheTopPage) {
    MNU_CPage* a = NewPage("A");
    MNU_CPage* b = NewPage("B");
    MNU_CFocusable* a1 = AddLogElement(a, log, "a1", {0, 100, 0, 100});
    MNU_CFocusable* b1 = AddLogElement(b, log, "b1", {0, 100, 0, 100});
    MNU_CFocusable* b2 = AddLogElement(b, log, "b2", {200, 300, 0, 100});
    LogFocusHandler focus(log, "F");
    b->AddFocusHandler(&focus);
    // The default focus goes to the first element here, b1 on page B. It is set before the log is
    // cleared, so its own notices stay out of the comparisons.
    MNU_CUtil::SetDefaultFocus(a);
    MNU_CUtil::SetDefaultFocus(b);
    stack.Push(a, true);
    stack.Push(b, false);
    log.clear();

    stack.OnKeyDown({40, 0});
    stack.OnKeyUp({40, 0});
    EXPECT_EQ(log, (Lines{"b1 keydown", "F:b1 keydown 40", "b1 keyup", "F:b1 keyup 40"}));
    EXPECT_TRUE(a1->HasFocus()) << "the page below keeps its own focus";

    // A press the widget leaves alone gives its element the focus.
    log.clear();
    // Order matters in the expected log: the widget hears the press first, then the focus handler,
    // and the focus moves last, with the loss reported before the gain.
    stack.OnPointerDown({1, 250, 50});
    EXPECT_EQ(log, (Lines{"b2 down", "F:b2 down", "F:b1 lost", "F:b2 gained"}));
    EXPECT_EQ(b->m_pFocused, b2);
    EXPECT_EQ(b->m_pPressed, b2);
    // Released over another element: no widget hears of it.
    log.clear();
    // The press was on b2 but this point lies in b1. The release is dropped, yet the pressed
    // element must still be cleared, or a later release could pair with the old press.
    stack.OnPointerUp({1, 50, 50});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(b->m_pPressed, nullptr);
    // Pressed and released on the same element.
    stack.OnPointerDown({1, 50, 50});
    // Cleared after the press because that press moves the focus back from b2 to b1 and logs it;
    // the check is about the release alone.
    log.clear();
    stack.OnPointerUp({1, 60, 60});
    EXPECT_EQ(log, (Lines{"b1 up", "F:b1 up"}));

    // A press the widget handles leaves the focus where it is.
    WidgetOf(b2)->m_bHandlesPress = true;
    log.clear();
    // The widget now answers true, so the press is reported as before but b1 keeps the focus from
    // the last press.
    stack.OnPointerDown({1, 250, 50});
    EXPECT_EQ(log, (Lines{"b2 down", "F:b2 down"}));
    EXPECT_EQ(b->m_pFocused, b1);
    // A press on nothing presses nothing.
    stack.OnPointerDown({1, 500, 400});
    EXPECT_EQ(b->m_pPressed, nullptr);
}

// Without pages, input has no receiver, but moves and presses still store the pointer position.
// Drawing and removing must also cope with the empty stack.
TEST_F(PageStack, EmptyStackKeepsOnlyThePointer) {
    stack.OnKeyDown({13, 0});
    stack.OnPointerMove({0, 12, 34});
    int16_t x = 0, y = 0;
    stack.GetPointerPos(x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    stack.OnPointerDown({1, 7, 8});
    stack.GetPointerPos(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    stack.Draw();
    stack.RemoveTopPage(true);
    EXPECT_EQ(stack.GetPageCount(), 0);
}

// The position is stored while the stack is still empty, so the push has to test the new page
// against it without waiting for a move. Show comes before the hover notices. Setting a position
// outside a1 then sends the leave at once.
TEST_F(PageStack, PushAndPointerPositionRefreshHover) {
    MNU_CPage* a = NewPage("A");
    AddLogElement(a, log, "a1", {0, 100, 0, 100});
    stack.SetPointerPos(50, 60);
    log.clear();
    stack.Push(a, true);
    EXPECT_EQ(log, (Lines{"A show", "a1 enter", "a1 move 50,60"}));
    log.clear();
    stack.SetPointerPos(320, 240);
    EXPECT_EQ(log, (Lines{"a1 leave"}));
}

// ---------------------------------------------------------------- pages

struct Pages : PageStack {
    // The page is built but not pushed. Tests that go through the stack push it themselves, the
    // others call the page directly. e1 and e2 overlap from 50 to 100 on both axes, which lets the
    // tests tell which one wins.
    MNU_CPage* page = nullptr;
    MNU_CFocusable* e1 = nullptr;
    MNU_CFocusable* e2 = nullptr;
    void SetUp() override {
        PageStack::SetUp();
        page = NewPage("P");
        e1 = AddLogElement(page, log, "e1", {0, 100, 0, 100});
        e2 = AddLogElement(page, log, "e2", {50, 150, 50, 150});
        // A text over everything is never hit.
        auto* text = new MNU_CElement(new MNU_CText);
        static_cast<MNU_CRectData*>(text->GetWidget()->GetData())->m_Rect = {0, 640, 0, 480};
        page->AddElement(text);
    }
    // Goes straight to the page, so the stack's stored pointer position doesn't change.
    void Move(int16_t x, int16_t y) { page->HandlePointerMove({0, x, y}); }
};

// Points 75,75 and 100,100 lie in both rectangles and go to e2, which was added later. 150,150
// still hits because the far edges belong to the rectangle, while 151 misses. 100,20 hits e1
// because e2 starts at 50 on the vertical axis.
TEST_F(Pages, HitTestTakesTheLaterElementAndBothEdges) {
    struct Case {
        int16_t x, y;
        const char* hit;
    } cases[] = {{75, 75, "e2"},   {10, 10, "e1"},   {0, 0, "e1"},     {100, 100, "e2"}, {150, 150, "e2"},
                 {151, 150, nullptr}, {150, 151, nullptr}, {-1, 0, nullptr}, {100, 20, "e1"}};
    for (const Case& c : cases) {
        MNU_CElement* hit = page->HitTest(c.x, c.y);
        EXPECT_STREQ(hit ? hit->GetName() : nullptr, c.hit) << c.x << "," << c.y;
    }
    // Neither visibility nor the enabled state matters.
    e2->m_bVisible = false;
    // Hit testing goes by rectangle alone, so a hidden and disabled e2 still covers e1 here.
    e2->SetEnabled(false);
    EXPECT_EQ(page->HitTest(75, 75), e2);
}

TEST_F(Pages, HoverLeaveEnterMoveOrder) {
    Move(10, 10);
    Move(20, 20);
    Move(120, 120);
    Move(300, 300);
    // A move inside the hovered element gives just a move line. On a change the old element hears
    // its leave before the new one hears its enter, and leaving to empty space ends with no
    // hovered element.
    EXPECT_EQ(log, (Lines{"e1 enter", "e1 move 10,10", "e1 move 20,20", "e1 leave", "e2 enter", "e2 move 120,120",
                        "e2 leave"}));
    EXPECT_EQ(page->m_pHovered, nullptr);
}

TEST_F(Pages, CaptureBlocksHoverAndHideClearsBoth) {
    stack.Push(page, true);
    // The page takes the capture when the pressed widget reports that it captures, so the flag
    // must be set before the press.
    WidgetOf(e1)->m_bCaptures = true;
    stack.OnPointerMove({0, 10, 10});
    stack.OnPointerDown({1, 10, 10});
    EXPECT_EQ(page->m_pCaptured, e1);
    log.clear();
    // This point lies in e2, outside e1. The captured element gets the move, and hover stays on it
    // without a leave or enter.
    stack.OnPointerMove({1, 120, 120});
    EXPECT_EQ(log, (Lines{"e1 move 120,120"}));
    EXPECT_EQ(page->m_pHovered, e1);
    // A double click goes to the captured element too.
    log.clear();
    stack.OnDoubleClick({1, 120, 120});
    EXPECT_EQ(log, (Lines{"e1 double"}));

    log.clear();
    // The hovered element hears its leave before the page's handlers hear the hide. Hover and
    // capture must not outlast the hide, but the focus does.
    page->NotifyHide();
    EXPECT_EQ(log, (Lines{"e1 leave", "P hide"}));
    EXPECT_EQ(page->m_pHovered, nullptr);
    EXPECT_EQ(page->m_pCaptured, nullptr);
    EXPECT_EQ(page->m_pFocused, e1) << "the focus survives hiding";
}

TEST_F(Pages, CapturedReleaseEndsTheCapture) {
    stack.Push(page, true);
    WidgetOf(e1)->m_bCaptures = true;
    stack.OnPointerDown({1, 10, 10});
    // The widget stops reporting a capture before the release, so the page can let go of it. The
    // release still reaches e1 although 300,300 is far outside it, unlike an uncaptured release
    // over another place.
    WidgetOf(e1)->m_bCaptures = false;
    log.clear();
    stack.OnPointerUp({1, 300, 300});
    EXPECT_EQ(log, (Lines{"e1 up"}));
    EXPECT_EQ(page->m_pCaptured, nullptr);
    EXPECT_EQ(page->m_pPressed, nullptr);
}

// The handler added last is asked first. In the third case its answer is true but it is disabled,
// so it is skipped and cannot stop the older one.
TEST_F(Pages, HandlersRunNewestFirstAndStopAtTrue) {
    LogPageHandler newer(log, "N");
    page->AddHandler(&newer);
    struct Case {
        bool newer_enabled, newer_answer;
        Lines log;
    } cases[] = {{true, true, {"N update"}}, {true, false, {"N update", "P update"}}, {false, true, {"P update"}}};
    for (const Case& c : cases) {
        newer.m_bEnabled = c.newer_enabled;
        newer.m_bAnswer = c.newer_answer;
        log.clear();
        page->Update(0.1f);
        EXPECT_EQ(log, c.log);
    }
}

// Writes where the display stack puts it when drawn.
class PlaceWidget : public MNU_CWidget {
public:
    explicit PlaceWidget(Lines& log) : MNU_CWidget(new MNU_CPositionData), log_(log) {}
    // Reads the top of the display stack, which during a draw is the placement the caller pushed
    // for this element.
    void Draw() override {
        const MNU_CPositionData& top = MNU_CDisplayStack::GetTop();
        log_.push_back("drawn at " + std::to_string(top.m_X) + "," + std::to_string(top.m_Y));
    }
    int GetType() const override { return MNU_WT_AREAINST; }

private:
    Lines& log_;
};

// The second cursor covers the first without replacing it: time and drawing go to the second
// alone, and removing gives them back newest first. Both are local to the test, so they are taken
// off the page before it ends.
TEST_F(Pages, TwoCursorsKeepBothButOnlyTheLastWorks) {
    MNU_CCursor first, second;
    for (MNU_CCursor* c : {&first, &second}) {
        auto* e = new MNU_CElement(new PlaceWidget(log));
        e->AddKeyframe(new MNU_CKeyframe(new MNU_CPositionData));
        c->AddElement(e);
    }
    second.SetHotSpot(3, 4);
    // A time of 9 shows that setting a cursor with true restarts it at 0.
    first.m_fTime = second.m_fTime = 9.0f;
    page->SetCursor(&first, true);
    page->SetCursor(&second, true);
    EXPECT_EQ(first.m_fTime, 0.0f);
    EXPECT_EQ(second.m_fTime, 0.0f);
    page->Update(0.5f);
    EXPECT_FLOAT_EQ(second.m_fTime, 0.5f);
    EXPECT_EQ(first.m_fTime, 0.0f);
    log.clear();
    page->DrawCursor(100, 50);
    // The hot spot is taken off the pointer position: 100 - 3 = 97 and 50 - 4 = 46.
    EXPECT_EQ(log, (Lines{"drawn at 97,46"}));
    EXPECT_EQ(MNU_CDisplayStack::GetCount(), 0);
    EXPECT_EQ(page->RemoveCursor(), &second);
    EXPECT_EQ(page->RemoveCursor(), &first);
    EXPECT_EQ(page->RemoveCursor(), nullptr);
    log.clear();
    page->DrawCursor(100, 50);
    EXPECT_TRUE(log.empty());
}

TEST_F(Pages, NullArgumentsAreRefused) {
    page->AddHandler(nullptr);
    page->SetCursor(nullptr, true);
    page->UpdateCapture(nullptr);
    stack.Push(nullptr, true);
    // One failed assertion for each call, in call order. The refused handler must not be in the
    // list either, which the update below shows by reaching P alone.
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"pHandler", "pCursor", "pElement", "pPage"}));
    EXPECT_EQ(stack.GetPageCount(), 0);
    log.clear();
    page->Update(0.1f);
    EXPECT_EQ(log, (Lines{"P update"}));
}

}  // namespace
