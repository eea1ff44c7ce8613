// Focusable elements: display states, focus and activation, navigation over
// disabled neighbours, default focus, check boxes and radio groups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "MenuPieces.h"

using namespace menutest;

namespace {

// Widgets and handler write to one shared log, so it shows the order of events across elements. It
// is declared before them, which means it is built first and destroyed last.
struct Focus : MenuTest {
    Lines log;
    MNU_CPage page;
    LogFocusHandler handler{log, "F"};

    template <class Element = MNU_CFocusable>
    Element* Add(const char* name) {
        Element* e = AddLogElement<Element>(&page, log, name, {0, 10, 0, 10});
        e->AddHandler(&handler);
        return e;
    }
    // A link goes one way only; a way back needs a second call.
    static void Link(MNU_CFocusable* from, int direction, MNU_CFocusable* to) { from->m_Neighbors[direction] = to; }
};

// Disabled (2) beats pressed (1), which beats focus with the pointer over it (4), then focus alone
// (3), then the plain state (0).
TEST_F(Focus, StateFollowsTheFlagsByPriority) {
    struct Case {
        bool focused, over, pressed, disabled;
        int state;
    } cases[] = {
        {false, false, false, false, 0}, {true, false, false, false, 3}, {true, true, false, false, 4},
        {true, true, true, false, 1},    {false, false, true, false, 1}, {true, true, true, true, 2},
        {false, false, false, true, 2},
    };
    for (const Case& c : cases) {
        MNU_CFocusable e(new LogWidget(log, {}));
        if (c.focused) e.SetFocus();
        e.SetOver(c.over);
        e.SetPressed(c.pressed);
        // Disabling has to come last, because a disabled element ignores the setters above. It
        // clears the pressed and over bits but keeps the focus bit.
        if (c.disabled) e.SetEnabled(false);
        EXPECT_EQ(e.GetState(), c.state) << c.focused << c.over << c.pressed << c.disabled;
        EXPECT_EQ(e.HasFocus(), c.focused) << "disabling keeps the focus bit";
        if (c.disabled) {
            EXPECT_FALSE(e.IsPressed());
            EXPECT_FALSE(e.IsOver());
        }
    }
}

TEST_F(Focus, DisabledElementsTakeNoChanges) {
    MNU_CFocusable* a = Add("a");
    a->SetEnabled(false);
    log.clear();
    a->SetFocus();
    a->SetPressed(true);
    a->SetOver(true);
    a->SetSelected(true);
    a->Activate();
    a->Cancel();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a->m_Flags, 0);
    // Losing the focus works whatever the state.
    a->m_Flags |= MNU_CFocusable::F_FOCUSED;
    // The focus bit had to be written straight into the flags, since SetFocus does nothing on a
    // disabled element. KillFocus must still work, or the bit could not be removed while the
    // element is disabled.
    a->KillFocus();
    EXPECT_EQ(log, (Lines{"F:a lost"}));
    EXPECT_FALSE(a->HasFocus());
}

TEST_F(Focus, DisablingAPressedElementNotifiesOnce) {
    MNU_CFocusable* a = Add("a");
    WidgetOf(a)->m_bLogState = true;
    a->SetPressed(true);
    a->SetOver(true);
    a->SetSelected(true);
    // Each setter notifies the widget even if the state shown stays the same: pressed wins each
    // time, so 1 appears three times. SetSelected also gives the focus, but without a "gained"
    // line from the handler.
    EXPECT_EQ(log, (Lines{"a state 1", "a state 1", "a state 1"}));
    EXPECT_TRUE(a->HasFocus());
    log.clear();
    // Several bits change at once here, yet the widget hears of it once, with the final state 2.
    a->SetEnabled(false);
    EXPECT_EQ(log, (Lines{"a state 2"}));
    a->SetEnabled(false);
    EXPECT_EQ(log.size(), 1u) << "no change, no notice";
    a->SetEnabled(true);
    EXPECT_EQ(a->GetState(), 3) << "re-enabled, it shows its focus again";
}

// The fixture's handler F was added first and N after it, so N is asked first. An answer of true
// keeps F from being called, but only if N is enabled: a disabled handler is passed over whatever
// its answer would be.
TEST_F(Focus, HandlersRunNewestFirstSkipDisabledAndStopAtTrue) {
    MNU_CFocusable* a = Add("a");
    LogFocusHandler newer(log, "N");
    a->AddHandler(&newer);
    struct Case {
        bool enabled, answer;
        Lines log;
    } cases[] = {{true, false, {"N:a activated", "F:a activated"}},
                 {true, true, {"N:a activated"}},
                 {false, true, {"F:a activated"}}};
    for (const Case& c : cases) {
        newer.m_bEnabled = c.enabled;
        newer.m_bAnswer = c.answer;
        log.clear();
        a->Activate();
        EXPECT_EQ(log, c.log);
    }
    // A null handler is reported and not stored, so the count stays at the two added before.
    a->AddHandler(nullptr);
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"pHandler"}));
    EXPECT_EQ(a->GetHandlers().size(), 2u);
}

// Navigate follows the links of one direction past disabled elements until it finds an enabled
// one. If the way ends or closes on itself, the focus stays put and the start is returned. The
// loop b, c, d, b never comes back to a, so comparing with the start alone would not end the walk.
TEST_F(Focus, NavigationSkipsDisabledNeighboursAndEnds) {
    MNU_CFocusable* a = Add("a");
    MNU_CFocusable* b = Add("b");
    MNU_CFocusable* c = Add("c");
    MNU_CFocusable* d = Add("d");
    struct Case {
        const char* what;
        std::vector<std::pair<MNU_CFocusable*, MNU_CFocusable*>> up;  // UP links
        std::vector<MNU_CFocusable*> disabled;
        MNU_CFocusable* result;
    } cases[] = {
        {"no link", {}, {}, a},
        {"enabled neighbour", {{a, b}}, {}, b},
        {"through a disabled B to C", {{a, b}, {b, c}}, {b}, c},
        {"a disabled ring back to the start", {{a, b}, {b, c}, {c, a}}, {b, c}, a},
        {"a disabled loop not through the start", {{a, b}, {b, c}, {c, d}, {d, b}}, {b, c, d}, a},
        {"a disabled chain ending nowhere", {{a, b}, {b, c}}, {b, c}, a},
        {"a link to itself", {{a, a}}, {}, a},
    };
    for (const Case& k : cases) {
        // The elements serve all cases, so links, disabling and focus left by the case before are
        // removed first.
        for (MNU_CFocusable* e : {a, b, c, d}) {
            for (auto& n : e->m_Neighbors) n = nullptr;
            e->SetEnabled(true);
            e->KillFocus();
        }
        for (auto [from, to] : k.up) Link(from, MNU_DIR_UP, to);
        for (MNU_CFocusable* e : k.disabled) e->SetEnabled(false);
        a->SetFocus();
        log.clear();
        EXPECT_EQ(a->Navigate(MNU_DIR_UP), k.result) << k.what;
        // Staying put must be silent: an element that lost and regained the focus would end in the
        // same state but leave two lines in the log.
        if (k.result == a) {
            EXPECT_TRUE(log.empty()) << k.what;
            EXPECT_TRUE(a->HasFocus()) << k.what;
        } else {
            // The old element is told of its loss before the new one gains the focus.
            EXPECT_EQ(log, (Lines{"F:a lost", std::string("F:") + k.result->GetName() + " gained"})) << k.what;
            EXPECT_TRUE(k.result->HasFocus()) << k.what;
            EXPECT_FALSE(a->HasFocus()) << k.what;
        }
    }
}

TEST_F(Focus, NeighbourNamesResolveWithoutCase) {
    MNU_CFocusable* a = Add("Alpha");
    MNU_CFocusable* b = Add("Beta");
    auto* text = new MNU_CElement(new MNU_CText);
    text->SetName("Label");
    page.AddElement(text);
    a->SetNeighborName(MNU_DIR_UP, "BETA");
    a->SetNeighborName(MNU_DIR_DOWN, "nobody");
    a->SetNeighborName(MNU_DIR_LEFT, "label");
    b->SetNeighborName(MNU_DIR_RIGHT, "alpha");
    // Names become pointers only here, so all elements must be on the page by then. A name without
    // a match stays null, and so does one that belongs to an element unable to take the focus.
    MNU_CUtil::ResolveNeighbors(&page);
    EXPECT_EQ(a->m_Neighbors[MNU_DIR_UP], b);
    EXPECT_EQ(a->m_Neighbors[MNU_DIR_DOWN], nullptr);
    EXPECT_EQ(a->m_Neighbors[MNU_DIR_LEFT], nullptr) << "a text cannot take the focus";
    EXPECT_EQ(a->m_Neighbors[MNU_DIR_RIGHT], nullptr);
    EXPECT_EQ(b->m_Neighbors[MNU_DIR_RIGHT], a);
}

TEST_F(Focus, DefaultFocusChoosesDefaultElseFirstEnabled) {
    MNU_CFocusable* a = Add("a");
    MNU_CFocusable* b = Add("b");
    MNU_CFocusable* c = Add("c");
    MNU_CFocusable* d = Add("d");
    struct Case {
        const char* what;
        std::vector<MNU_CFocusable*> disabled, defaults, focused_before;
        MNU_CFocusable* chosen;
    } cases[] = {
        {"no default: the first enabled", {a}, {}, {}, b},
        {"the default", {}, {c}, {}, c},
        {"a disabled default is passed over", {a}, {a, d}, {}, d},
        {"others lose the focus", {}, {c}, {a, b}, c},
        {"none enabled", {a, b, c, d}, {a}, {}, nullptr},
    };
    for (const Case& k : cases) {
        for (MNU_CFocusable* e : {a, b, c, d}) {
            // Writing the flags directly clears the default, focus and disabled settings of the
            // last case at once and leaves nothing in the log.
            e->m_Flags = MNU_CFocusable::F_ENABLED;
        }
        for (MNU_CFocusable* e : k.focused_before) e->m_Flags |= MNU_CFocusable::F_FOCUSED;
        // Defaults are set before anything is disabled, so that an element can be both, like a in
        // the third case. There a is passed over and the next default, d, is chosen, not the first
        // enabled element, b.
        for (MNU_CFocusable* e : k.defaults) e->SetDefault(true);
        for (MNU_CFocusable* e : k.disabled) e->SetEnabled(false);
        log.clear();
        MNU_CUtil::SetDefaultFocus(&page);
        EXPECT_EQ(page.m_pFocused, k.chosen) << k.what;
        for (MNU_CFocusable* e : {a, b, c, d}) {
            EXPECT_EQ(e->HasFocus(), e == k.chosen) << k.what << e->GetName();
        }
        if (k.chosen) {
            ASSERT_FALSE(log.empty()) << k.what;
            // Only the last line is checked, because elements that had the focus before may log
            // their loss ahead of it.
            EXPECT_EQ(log.back(), std::string("F:") + k.chosen->GetName() + " gained") << k.what;
        }
    }
    // A disabled element keeps its focus bit and reports DISABLED.
    for (MNU_CFocusable* e : {a, b, c, d}) e->m_Flags = MNU_CFocusable::F_ENABLED;
    a->SetFocus();
    a->SetEnabled(false);
    // The disabled a keeps its focus bit while b becomes the page's focused element. Two elements
    // can thus carry the bit, and m_pFocused tells which one the page uses.
    MNU_CUtil::SetDefaultFocus(&page);
    EXPECT_TRUE(a->HasFocus());
    EXPECT_EQ(a->GetState(), 2);
    EXPECT_EQ(page.m_pFocused, b);

    MNU_CUtil::SetDefaultFocus(nullptr);
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"pPage"}));
}

// A checked box reports the unchecked state plus 5: plain 0 becomes 5, pressed 1 becomes 6,
// disabled 2 becomes 7, focused 3 becomes 8, and focused with the pointer over it 4 becomes 9. The
// priorities stay the same.
TEST_F(Focus, CheckBoxStatesAndToggle) {
    auto* box = Add<MNU_CCheckable>("box");
    struct Case {
        bool checked, focused, over, pressed, disabled;
        int state;
    } cases[] = {{true, false, false, false, false, 5}, {true, false, false, true, false, 6},
                 {true, true, false, false, true, 7},   {true, true, false, false, false, 8},
                 {true, true, true, false, false, 9},   {false, true, false, false, false, 3}};
    for (const Case& c : cases) {
        box->m_Flags = MNU_CFocusable::F_ENABLED;
        box->m_bChecked = c.checked;
        if (c.focused) box->SetFocus();
        box->SetOver(c.over);
        box->SetPressed(c.pressed);
        if (c.disabled) box->SetEnabled(false);
        EXPECT_EQ(box->GetState(), c.state);
    }
    box->m_Flags = MNU_CFocusable::F_ENABLED;
    box->m_bChecked = false;
    log.clear();
    // Each activation flips the box and reaches the handler; on the disabled box below neither the
    // flip nor the call happens.
    box->Activate();
    EXPECT_TRUE(box->IsChecked());
    box->Activate();
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(log, (Lines{"F:box activated", "F:box activated"}));
    box->SetEnabled(false);
    box->Activate();
    EXPECT_FALSE(box->IsChecked());
}

TEST_F(Focus, RadioGroupFollowsRadioNeighboursOnly) {
    std::vector<MNU_CRadioButton*> r;
    for (const char* name : {"r0", "r1", "r2", "r3"}) {
        r.push_back(Add<MNU_CRadioButton>(name));
        // The log widgets do not know what they stand for, so the type has to be set by hand; the
        // class of the element alone does not give it.
        WidgetOf(r.back())->m_eType = MNU_WT_RADIOBUTTONINST;
    }
    auto* plain = Add<MNU_CCheckable>("plain");
    WidgetOf(plain)->m_eType = MNU_WT_CHECKBOXINST;
    // r0 - r1 - r2 in a cycle (r2 leads back to r0); r2 - plain - r3: r3 is
    // reached only through a check box and stays out of the group.
    Link(r[0], MNU_DIR_DOWN, r[1]);
    Link(r[1], MNU_DIR_DOWN, r[2]);
    Link(r[2], MNU_DIR_DOWN, r[0]);
    Link(r[1], MNU_DIR_UP, r[0]);
    Link(r[2], MNU_DIR_RIGHT, plain);
    Link(plain, MNU_DIR_RIGHT, r[3]);
    // All but r1 start checked, including r3 and the check box, so the case shows both who is
    // cleared and who is left alone.
    for (auto* e : r) e->m_bChecked = e != r[1];
    plain->m_bChecked = true;
    log.clear();
    // From r1 the group is found through the links: r2 and r0 are cleared, and the cycle back to
    // the start must not keep the walk going. At r2 the way right meets the check box and stops
    // there, so r3 stays checked. Only r1 tells its handler.
    r[1]->Activate();
    EXPECT_EQ(log, (Lines{"F:r1 activated"}));
    EXPECT_FALSE(r[0]->IsChecked());
    EXPECT_TRUE(r[1]->IsChecked());
    EXPECT_FALSE(r[2]->IsChecked());
    EXPECT_TRUE(r[3]->IsChecked());
    EXPECT_TRUE(plain->IsChecked());
    // A checked radio button ignores activation: nothing runs.
    log.clear();
    r[1]->Activate();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(r[1]->IsChecked());
    // Unchecking touches nobody else.
    r[0]->m_bChecked = true;
    // Only checking a button clears the others. The check on r0 was written directly to the field,
    // past that rule, to have something that could be lost here.
    r[1]->SetChecked(false);
    EXPECT_TRUE(r[0]->IsChecked());
    EXPECT_FALSE(r[1]->IsChecked());
}

}  // namespace
