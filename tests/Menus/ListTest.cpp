// The list: which entries its slots show as the current entry moves, the
// places of header, slots and footer, keys, the pointer on entries and on
// the scrolling ends, the state each part shows, and columns.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "MenuPieces.h"
#include "Menus/Common/MNU_Button.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_PageStack.h"

using namespace menutest;

namespace {

// Writes, when drawn, its name, the overrides it sees, where it is placed
// and the state its template shows (the template's frame, one state per
// second with the default timings).
class SlotWidget : public MNU_CWidget {
public:
    SlotWidget(Lines& log, std::string name, const MNU_CArea* owner, int16_t w, int16_t h)
        : MNU_CWidget(new MNU_CRectData), log_(log), name_(std::move(name)), owner_(owner) {
        static_cast<MNU_CRectData*>(m_pData.get())->m_Rect = {0, w, 0, h};
    }
    void Draw() override {
        const std::u16string* text = MNU_CDisplayStack::m_pTextOverride;
        const MNU_CMaterial* material = MNU_CDisplayStack::m_pMaterialOverride;
        const MNU_CPositionData& top = MNU_CDisplayStack::GetTop();
        log_.push_back(name_ + " " + (text ? Narrow(*text) : std::string("-")) + " " +
                       (material ? material->GetName() : "-") + " " + std::to_string(top.m_X) + "," +
                       std::to_string(top.m_Y) + " s" + std::to_string(std::lround(owner_->m_fTime)));
    }
    int GetType() const override { return MNU_WT_PLACEHOLDER; }

private:
    Lines& log_;
    std::string name_;
    const MNU_CArea* owner_;
};

std::unique_ptr<MNU_CButton> Template(Lines& log, const std::string& name, int16_t w, int16_t h,
                                      const std::vector<std::string>& elements = {}) {
    auto t = std::make_unique<MNU_CButton>();
    const std::vector<std::string> names = elements.empty() ? std::vector<std::string>{name} : elements;
    for (const std::string& n : names) {
        auto* e = new MNU_CElement(new SlotWidget(log, n, t.get(), w, h));
        e->SetName(n.c_str());
        auto* key = new MNU_CRectData;
        key->m_Rect = {0, w, 0, h};
        e->AddKeyframe(new MNU_CKeyframe(key));
        t->AddElement(e);
    }
    return t;
}

struct Lists : MenuTest {
    Lines log;
    LogFocusHandler handler{log, "F"};
    std::unique_ptr<MNU_CButton> item = Template(log, "item", 100, 20);
    std::unique_ptr<MNU_CButton> header = Template(log, "header", 100, 10);
    std::unique_ptr<MNU_CButton> footer = Template(log, "footer", 100, 10);
    MNU_CList* list = new MNU_CList(true, true, false, false);
    MNU_CFocusable element{list};
    MNU_CPage page;
    MNU_CFocusable* above = nullptr;
    MNU_CFocusable* below = nullptr;
    MNU_CFocusable* left = nullptr;
    MNU_CFocusable* right = nullptr;

    void SetUp() override {
        MenuTest::SetUp();
        list->m_ItemLink.m_pTarget = item.get();
        list->m_ButtonCount = 4;
        list->GetData()->SetPosition(50, 100);
        element.SetName("list");
        element.AddHandler(&handler);
        MNU_CFocusable** around[4] = {&above, &below, &left, &right};
        const char* names[4] = {"above", "below", "left", "right"};
        for (int d = 0; d < 4; ++d) {
            *around[d] = AddLogElement(&page, log, names[d], {});
            (*around[d])->AddHandler(&handler);
            element.m_Neighbors[d] = *around[d];
        }
    }
    void WithEnds() {
        list->m_HeaderLink.m_pTarget = header.get();
        list->m_FooterLink.m_pTarget = footer.get();
    }
    void Fill(int n, int current = 0) {
        list->ClearItems();
        for (int i = 0; i < n; ++i) {
            MenuListEntry entry;
            entry.m_Label = u"e" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            entry.m_UserValue = static_cast<uint32_t>(100 + i);
            list->m_Items.push_back(entry);
        }
        list->m_iCurrent = current;
    }
    void Focus() {
        element.SetFocus();
        log.clear();
    }
    bool KeyDown(uint32_t key) { return list->OnKeyDown(&element, {key, 0}); }
    bool KeyUp(uint32_t key) { return list->OnKeyUp(&element, {key, 0}); }
    void Press(int16_t x, int16_t y) { list->OnPointerDown(&element, {1, x, y}); }
    void Release(int16_t x, int16_t y) { list->OnPointerUp(&element, {1, x, y}); }
    // The middle of a slot (the items start below the header when there is one).
    int16_t SlotY(int slot) const {
        return static_cast<int16_t>(list->m_ItemsRect.top + 20 * slot + 10);
    }
    int Count(const std::string& what) const { return static_cast<int>(std::count(log.begin(), log.end(), what)); }
};

TEST_F(Lists, FirstShownEntryFollowsTheCurrentOne) {
    struct Case {
        bool centred;
        int entries;
        int start;                   // current entry before the keys
        std::vector<uint32_t> keys;  // key presses
        int current, first, drawn;
    } cases[] = {
        {false, 10, 0, {}, 0, 0, 4},
        {false, 10, 0, {40, 40, 40}, 3, 0, 4},
        {false, 10, 0, {40, 40, 40, 40}, 4, 1, 4},
        {false, 10, 0, {35}, 9, 6, 4},
        {false, 10, 9, {36}, 0, 0, 4},
        {false, 10, 0, {35, 38, 38, 38}, 6, 6, 4},
        {false, 10, 0, {35, 38, 38, 38, 38}, 5, 5, 4},
        {true, 10, 5, {}, 5, 3, 4},
        {true, 10, 9, {}, 9, 6, 4},
        {true, 10, 0, {}, 0, 0, 4},
        {true, 10, 1, {}, 1, 0, 4},
        {true, 10, 7, {}, 7, 5, 4},
        {true, 10, 6, {}, 6, 4, 4},
        {false, 2, 1, {}, 1, 0, 2},
        {true, 2, 1, {}, 1, 0, 2},
        {false, 0, -1, {40}, -1, 0, 0},
        {false, 3, -1, {}, -1, 0, 3},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.centred ? "centred " : "") + std::to_string(c.entries) +
                                 " entries from " + std::to_string(c.start) + " keys " +
                                 std::to_string(c.keys.size());
        list->m_bCentred = c.centred;
        list->m_metrics = {};
        Fill(c.entries, c.start);
        Focus();
        MNU_SRect r;
        list->GetRect(r);
        // A frame (drawn, so laid out) after each key.
        for (uint32_t key : c.keys) {
            KeyDown(key);
            list->GetRect(r);
        }
        EXPECT_EQ(list->m_iCurrent, c.current) << what;
        EXPECT_EQ(list->m_metrics.m_iFirstItem, c.first) << what;
        EXPECT_EQ(list->m_metrics.m_iDrawCount, c.drawn) << what;
        // The slots take their full height whatever is drawn in them.
        EXPECT_EQ(list->m_ItemsRect, (MNU_SRect{50, 150, 100, 180})) << what;
    }
}

TEST_F(Lists, EntriesRemovedUnderTheFirstSlotAreNotShown) {
    Fill(10, 9);
    MNU_SRect r;
    list->GetRect(r);
    ASSERT_EQ(list->m_metrics.m_iFirstItem, 6);
    // The page empties the list and refills it shorter, no current entry.
    Fill(3, -1);
    list->GetRect(r);
    EXPECT_EQ(list->m_metrics.m_iFirstItem, 0);
    EXPECT_EQ(list->m_metrics.m_iDrawCount, 3);
    log.clear();
    list->Draw();
    EXPECT_EQ(log, (Lines{"item e0 - 50,100 s0", "item e1 - 50,120 s0", "item e2 - 50,140 s0"}));
    EXPECT_EQ(list->ItemAt(60, 145), 2);
    EXPECT_EQ(list->ItemAt(60, 165), -1) << "an empty slot holds no entry";
    EXPECT_TRUE(TakeAsserts().empty());
}

TEST_F(Lists, HeaderItemsAndFooterArePlacedAndCentred) {
    struct Case {
        int pos;
        int16_t header_w, footer_w;
        MNU_SRect header, items, footer, all;
    } cases[] = {
        // Top and bottom: header above, footer below, narrower ends centred.
        {0, 100, 100, {50, 150, 100, 110}, {50, 150, 110, 190}, {50, 150, 190, 200}, {50, 150, 100, 200}},
        {0, 60, 40, {70, 130, 100, 110}, {50, 150, 110, 190}, {80, 120, 190, 200}, {50, 150, 100, 200}},
        // A wider footer moves the items, and a narrower header, to its middle.
        {0, 100, 140, {70, 170, 100, 110}, {70, 170, 110, 190}, {50, 190, 190, 200}, {50, 190, 100, 200}},
        // A wider header moves them to its middle, and the footer with them.
        {0, 120, 100, {50, 170, 100, 110}, {60, 160, 110, 190}, {60, 160, 190, 200}, {50, 170, 100, 200}},
        {0, 40, 140, {100, 140, 100, 110}, {70, 170, 110, 190}, {50, 190, 190, 200}, {50, 190, 100, 200}},
        // Left and right: the ends beside the items, centred up and down.
        {1, 100, 100, {50, 150, 135, 145}, {150, 250, 100, 180}, {250, 350, 135, 145}, {50, 350, 100, 180}},
    };
    for (const Case& c : cases) {
        header = Template(log, "header", c.header_w, 10);
        footer = Template(log, "footer", c.footer_w, 10);
        WithEnds();
        list->m_eHeaderFooterPos = c.pos;
        Fill(10);
        MNU_SRect all;
        list->GetRect(all);
        EXPECT_EQ(list->m_HeaderRect, c.header) << c.pos << " " << c.header_w << " " << c.footer_w;
        EXPECT_EQ(list->m_ItemsRect, c.items) << c.pos << " " << c.header_w << " " << c.footer_w;
        EXPECT_EQ(list->m_FooterRect, c.footer) << c.pos << " " << c.header_w << " " << c.footer_w;
        EXPECT_EQ(all, c.all) << c.pos << " " << c.header_w << " " << c.footer_w;
    }
    EXPECT_TRUE(TakeAsserts().empty());

    // Without ends the rectangle is the slots'; an unknown position asserts
    // and leaves the place where it was.
    list->m_HeaderLink.m_pTarget = nullptr;
    list->m_FooterLink.m_pTarget = nullptr;
    list->m_eHeaderFooterPos = 2;
    MNU_SRect all;
    list->GetRect(all);
    EXPECT_EQ(all, (MNU_SRect{50, 150, 100, 180}));
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>(2, "false"))) << "past the header and past the items";
    // A slot count far beyond the menu space stops at its edge.
    list->m_ButtonCount = INT32_MAX;
    list->m_eHeaderFooterPos = 0;
    list->GetRect(all);
    EXPECT_EQ(all, (MNU_SRect{50, 150, 100, INT16_MAX}));
    EXPECT_EQ(list->m_metrics.m_iDrawCount, 10);
    // Without an item template there are no slots.
    list->m_ItemLink.m_pTarget = nullptr;
    list->m_eHeaderFooterPos = 0;
    list->GetRect(all);
    EXPECT_EQ(all, (MNU_SRect{50, 50, 100, 100}));
    EXPECT_EQ(list->m_metrics.m_iDrawCount, 0);
    EXPECT_EQ(list->ItemAt(50, 100), -1);
}

TEST_F(Lists, ArrowKeysSelectThenMoveTheFocusAtTheEnds) {
    struct Case {
        int current;
        uint32_t key;
        int after;
        MNU_CFocusable* Lists::*focused;  // null member: the list keeps it
    } cases[] = {
        {0, 38, 0, &Lists::above}, {9, 40, 9, &Lists::below}, {4, 38, 3, nullptr}, {4, 40, 5, nullptr},
        {4, 37, 4, &Lists::left},  {4, 39, 4, &Lists::right}, {4, 36, 0, nullptr}, {4, 35, 9, nullptr},
        {0, 36, 0, nullptr},       {9, 35, 9, nullptr},       {4, 13, 4, nullptr},
    };
    for (const Case& c : cases) {
        for (MNU_CFocusable* f : {above, below, left, right}) f->KillFocus();
        Fill(10, c.current);
        Focus();
        list->m_iPressed = list->m_iHovered = 2;
        EXPECT_FALSE(KeyDown(c.key)) << c.key;
        EXPECT_EQ(list->m_iCurrent, c.after) << c.current << " " << c.key;
        MNU_CFocusable* expected = c.focused ? this->*c.focused : &element;
        EXPECT_TRUE(expected->HasFocus()) << c.current << " " << c.key;
        EXPECT_EQ(element.HasFocus(), c.focused == nullptr) << c.current << " " << c.key;
        const bool changed = c.after != c.current;
        // A new entry is told to the handlers as a new focus, and the
        // pointer's parts are forgotten.
        EXPECT_EQ(Count("F:list gained"), changed ? 1 : 0) << c.current << " " << c.key;
        EXPECT_EQ(list->m_iPressed, changed ? -1 : 2) << c.current << " " << c.key;
    }
}

TEST_F(Lists, ReturnAndEscapeActOnKeyUp) {
    Fill(3, 1);
    struct Case {
        bool down;
        uint32_t key;
        bool answer;
        Lines log;
    } cases[] = {
        {true, 13, false, {"F:list keydown 13"}},
        {false, 13, true, {"F:list keyup 13", "F:list activated"}},
        {false, 128, true, {"F:list keyup 128", "F:list activated"}},
        {false, 27, true, {"F:list keyup 27", "F:list cancelled"}},
        {false, 129, true, {"F:list keyup 129", "F:list cancelled"}},
        {false, 133, true, {"F:list keyup 133", "F:list cancelled"}},
        {false, 32, false, {"F:list keyup 32"}},
    };
    for (const Case& c : cases) {
        Focus();
        list->m_iHovered = 1;
        EXPECT_EQ(c.down ? KeyDown(c.key) : KeyUp(c.key), c.answer) << c.key;
        EXPECT_EQ(log, c.log) << c.key << (c.down ? " down" : " up");
        EXPECT_EQ(list->m_iHovered, c.answer ? -1 : 1) << c.key;
    }
    // A list that takes no input only lets its handlers hear the keys.
    list->m_bInteractive = false;
    Focus();
    EXPECT_TRUE(KeyDown(40));
    EXPECT_TRUE(KeyUp(13));
    EXPECT_EQ(list->m_iCurrent, 1);
    EXPECT_EQ(log, (Lines{"F:list keydown 40", "F:list keyup 13"}));
    Press(60, 110);
    Release(60, 110);
    EXPECT_EQ(list->m_iPressed, -1);
    EXPECT_EQ(list->m_iCurrent, 1);
}

TEST_F(Lists, PressAndReleaseOnEntries) {
    Fill(10, 0);
    Focus();
    MNU_SRect r;
    list->GetRect(r);
    // Pressed on 2, released on 3: nothing chosen, still activated.
    Press(60, SlotY(2));
    EXPECT_EQ(list->m_iPressed, 2);
    EXPECT_EQ(list->m_iHovered, 2);
    Release(60, SlotY(3));
    EXPECT_EQ(list->m_iCurrent, 0);
    EXPECT_EQ(list->m_iPressed, -1);
    EXPECT_EQ(log, (Lines{"F:list down", "F:list up", "F:list activated"}));
    // Pressed and released on 2: chosen, then activated.
    log.clear();
    Press(60, SlotY(2));
    Release(61, SlotY(2));
    EXPECT_EQ(list->m_iCurrent, 2);
    EXPECT_EQ(log, (Lines{"F:list down", "F:list up", "F:list gained", "F:list activated"}));
    // Moving off the pressed entry lets go of the press; leaving forgets both.
    Press(60, SlotY(1));
    list->OnPointerMove(&element, {1, 60, SlotY(3)});
    EXPECT_EQ(list->m_iHovered, 3);
    EXPECT_EQ(list->m_iPressed, -1);
    list->OnPointerMove(&element, {1, 60, SlotY(1)});
    EXPECT_EQ(list->m_iPressed, -1) << "coming back does not press again";
    Press(60, SlotY(1));
    list->OnPointerLeave(&element);
    EXPECT_EQ(list->m_iPressed, -1);
    EXPECT_EQ(list->m_iHovered, -1);
    // Below the slots, and on an empty slot, there is no entry.
    EXPECT_EQ(list->PartAt(60, 181), -1);
    Fill(2, 0);
    list->GetRect(r);
    EXPECT_EQ(list->PartAt(60, SlotY(1)), 1);
    EXPECT_EQ(list->PartAt(60, SlotY(3)), -1);
    EXPECT_EQ(list->PartAt(150, 100), 0) << "edges belong to the slot";
}

TEST_F(Lists, HeaderAndFooterScrollUnlessAtTheirEnd) {
    WithEnds();
    struct Case {
        int entries, current;
        int16_t y;  // pressed and released there
        int part, after;
        bool gained;
    } cases[] = {
        {10, 0, 105, -1, 0, false},  // the header at the first entry is no part
        {10, 3, 105, -2, 2, true},   {10, 3, 195, -3, 4, true},
        {10, 9, 195, -1, 9, false},  // the footer at the last entry neither
        {0, -1, 195, -1, -1, false}, {0, -1, 105, -2, -1, false},
    };
    for (const Case& c : cases) {
        Fill(c.entries, c.current);
        Focus();
        EXPECT_EQ(list->PartAt(100, c.y), c.part) << c.current << " " << c.y;
        Press(100, c.y);
        Release(100, c.y);
        EXPECT_EQ(list->m_iCurrent, c.after) << c.current << " " << c.y;
        EXPECT_EQ(Count("F:list gained"), c.gained ? 1 : 0) << c.current << " " << c.y;
        // Only a release that did not scroll activates.
        EXPECT_EQ(Count("F:list activated"), c.part < -1 ? 0 : 1) << c.current << " " << c.y;
    }
    // Released off the header it was pressed on: no scroll, activated.
    Fill(10, 3);
    Focus();
    Press(100, 105);
    Release(100, 195);
    EXPECT_EQ(list->m_iCurrent, 3);
    EXPECT_EQ(log, (Lines{"F:list down", "F:list up", "F:list activated"}));
}

TEST_F(Lists, EachPartShowsItsState) {
    WithEnds();
    Fill(10, 0);
    struct Case {
        int current, pressed, hovered;
        bool focused, unfocused_too;
        Lines drawn;
    } cases[] = {
        // States: 0 enabled, 1 pressed, 2 disabled, 3 selected, 4 over.
        {0, -1, -1, true, false,
         {"header - - 50,100 s2", "item e0 - 50,110 s3", "item e1 - 50,130 s0", "item e2 - 50,150 s0",
          "item e3 - 50,170 s0", "footer - - 50,190 s0"}},
        {0, -1, -1, false, false,
         {"header - - 50,100 s2", "item e0 - 50,110 s0", "item e1 - 50,130 s0", "item e2 - 50,150 s0",
          "item e3 - 50,170 s0", "footer - - 50,190 s0"}},
        {0, -1, -1, false, true,
         {"header - - 50,100 s2", "item e0 - 50,110 s3", "item e1 - 50,130 s0", "item e2 - 50,150 s0",
          "item e3 - 50,170 s0", "footer - - 50,190 s0"}},
        {9, 8, 7, true, false,
         {"header - - 50,100 s0", "item e6 - 50,110 s0", "item e7 - 50,130 s4", "item e8 - 50,150 s1",
          "item e9 - 50,170 s3", "footer - - 50,190 s2"}},
        {5, -2, -3, true, false,
         {"header - - 50,100 s1", "item e5 - 50,110 s3", "item e6 - 50,130 s0", "item e7 - 50,150 s0",
          "item e8 - 50,170 s0", "footer - - 50,190 s4"}},
    };
    for (const Case& c : cases) {
        list->m_iCurrent = c.current;
        list->m_iPressed = c.pressed;
        list->m_iHovered = c.hovered;
        list->m_bShowUnfocused = c.unfocused_too;
        if (c.focused) {
            element.SetFocus();
        } else {
            element.KillFocus();
        }
        log.clear();
        list->Draw();
        EXPECT_EQ(log, c.drawn) << c.current << " " << c.focused;
    }
    // An empty list disables both ends.
    Fill(0, -1);
    log.clear();
    list->Draw();
    EXPECT_EQ(log, (Lines{"header - - 50,100 s2", "footer - - 50,190 s2"}));
    EXPECT_EQ(MNU_CDisplayStack::GetCount(), 0);
}

TEST_F(Lists, ColumnsGoToTheElementsNamedLikeThem) {
    item = Template(log, "item", 100, 20, {"Caption", "Time", "Frame"});
    list->m_ItemLink.m_pTarget = item.get();
    list->m_ButtonCount = 2;
    Fill(2, 0);
    EXPECT_EQ(list->AddColumn("Caption"), 0);
    EXPECT_EQ(list->AddColumn("Time"), 1);
    EXPECT_EQ(list->AddColumn("Caption"), 0);
    EXPECT_EQ(list->AddColumn("time"), 2) << "names compare exactly";
    list->m_ColumnNames.pop_back();
    MNU_CMaterial thumb;
    thumb.SetName("Thumb");
    list->SetItemColumn(0, 1, u"12:30");
    ASSERT_EQ(list->m_Items[0].m_Columns.size(), 2u) << "grown to the column count";
    list->SetItemColumn(0, 0, u"Harbour");
    list->m_Items[0].m_Columns[0].m_pMaterial = &thumb;
    list->SetItemColumn(1, 0, u"Quay");
    list->SetItemColumn(1, 1, u"");
    EXPECT_TRUE(TakeAsserts().empty());
    log.clear();
    list->Draw();
    EXPECT_EQ(log, (Lines{"Caption Harbour Thumb 50,100 s0", "Time 12:30 - 50,100 s0", "Frame e0 - 50,100 s0",
                          "Caption Quay - 50,120 s0", "Time  - 50,120 s0", "Frame e1 - 50,120 s0"}));

    // Refused: indices outside the entries or the columns.
    struct Bad {
        int item, column;
        const char* assertion;
    } bad[] = {
        {2, 0, "iItemIndex >= 0 && iItemIndex < m_Items.size()"},
        {-1, 0, "iItemIndex >= 0 && iItemIndex < m_Items.size()"},
        {0, 2, "iColumnIndex >= 0 && iColumnIndex < m_ColumnNames.size()"},
        {0, -1, "iColumnIndex >= 0 && iColumnIndex < m_ColumnNames.size()"},
    };
    for (const Bad& b : bad) {
        list->SetItemColumn(b.item, b.column, u"x");
        EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{b.assertion})) << b.item << " " << b.column;
    }
    list->SetItemColumn(0, 0, nullptr);
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"szLabel"}));
    EXPECT_EQ(list->AddColumn(nullptr), -1);
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"szElementName"}));
    EXPECT_EQ(Narrow(list->m_Items[0].m_Columns[0].m_Text), "Harbour");

    // An entry with fewer columns than names: the assertion, then only the
    // columns it has.
    list->m_Items[1].m_Columns.pop_back();
    log.clear();
    list->Draw();
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"m_ColumnNames.size() == m_Items[iIndex].m_Columns.size()"}));
    EXPECT_EQ(log, (Lines{"Caption Harbour Thumb 50,100 s0", "Time 12:30 - 50,100 s0", "Frame e0 - 50,100 s0",
                          "Caption Quay - 50,120 s0", "Frame e1 - 50,120 s0"}));
    EXPECT_EQ(MNU_CDisplayStack::m_pTextOverride, nullptr);
    EXPECT_EQ(MNU_CDisplayStack::m_pMaterialOverride, nullptr);

    list->ClearItems();
    EXPECT_TRUE(list->m_Items.empty());
    EXPECT_EQ(list->m_iCurrent, -1);
}

TEST_F(Lists, HotPointIsOnTheCurrentSlot) {
    Fill(10, 5);
    int16_t x = 0, y = 0;
    list->GetHotPoint(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100 + 3 * 20 + 15) << "the current entry is in the last slot";
    // No current entry: the widget's own hot point, on its whole rectangle.
    list->m_iCurrent = -1;
    list->GetHotPoint(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 180 - 20);
    EXPECT_TRUE(TakeAsserts().empty());
    // A current entry past the entries is asserted, then the same.
    list->m_Items.resize(3);
    list->m_iCurrent = 7;
    list->m_metrics = {};
    list->m_bCentred = true;
    list->GetHotPoint(x, y);
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"iCurrentItemButton < m_metrics.m_iDrawCount"}));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 160);
}

// On a page: keys reach the focused list through the page stack, the page
// finds the list under the pointer by its rectangle, and Down past the last
// entry hands the focus on.
TEST_F(Lists, OnAPageKeysAndThePointerReachTheList) {
    auto* owned = new MNU_CFocusable(new MNU_CList(true, true, false, false));
    owned->SetName("menu");
    owned->AddHandler(&handler);
    // The page poses the list from its key.
    owned->AddKeyframe(new MNU_CKeyframe(new MNU_CPositionData(50, 100, 0.0f)));
    auto* widget = static_cast<MNU_CList*>(owned->GetWidget());
    widget->m_ItemLink.m_pTarget = item.get();
    widget->m_ButtonCount = 2;
    for (int i = 0; i < 3; ++i) widget->m_Items.push_back({u"x", uint32_t(i), {}});
    widget->m_iCurrent = 0;
    MNU_CPage menu;
    menu.AddElement(owned);
    MNU_CFocusable* next = AddLogElement(&menu, log, "next", {300, 400, 300, 320});
    next->AddHandler(&handler);
    owned->m_Neighbors[MNU_DIR_DOWN] = next;
    MNU_CPageStack stack;
    stack.Push(&menu, true);
    MNU_CUtil::SetDefaultFocus(&menu);
    ASSERT_EQ(menu.m_pFocused, owned);

    stack.OnKeyDown({40, 0});
    stack.OnKeyUp({40, 0});
    EXPECT_EQ(widget->m_iCurrent, 1);
    // A press and release on the second slot (entry 2 once scrolled).
    MNU_SRect r;
    widget->GetRect(r);
    stack.OnKeyDown({40, 0});
    widget->GetRect(r);
    ASSERT_EQ(widget->m_metrics.m_iFirstItem, 1);
    stack.OnKeyDown({38, 0});
    EXPECT_EQ(widget->m_iCurrent, 1);
    log.clear();
    stack.OnPointerMove({0, 60, 130});
    stack.OnPointerDown({1, 60, 130});
    stack.OnPointerUp({1, 60, 130});
    EXPECT_EQ(widget->m_iCurrent, 2);
    EXPECT_EQ(Count("F:menu activated"), 1) << testing::PrintToString(log);
    // Down at the last entry moves the focus to the next element.
    stack.OnKeyDown({40, 0});
    EXPECT_EQ(menu.m_pFocused, next);
    EXPECT_FALSE(owned->HasFocus());
    EXPECT_FALSE(widget->m_bFocused);
    while (stack.GetPageCount() != 0) stack.RemoveTopPage(true);
}

TEST_F(Lists, FocusBitFollowsTheElement) {
    Fill(3, 0);
    element.SetFocus();
    EXPECT_TRUE(list->m_bFocused);
    element.KillFocus();
    EXPECT_FALSE(list->m_bFocused);
    list->OnStateChanged(nullptr);
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"pFocusable"}));
}

// A package can name the area that holds the list as its slot or header
// template: laying it out must not lay it out again without end.
TEST_F(Lists, AListInsideItsOwnTemplateIsLaidOutOnce) {
    auto* inner = new MNU_CList(true, true, false, false);
    MNU_CArea holder;
    holder.AddElement(new MNU_CFocusable(inner));
    inner->m_ItemLink.m_pTarget = &holder;
    inner->m_HeaderLink.m_pTarget = &holder;
    inner->m_ButtonCount = 2;
    inner->GetData()->SetPosition(10, 20);
    MNU_SRect all;
    inner->GetRect(all);
    EXPECT_EQ(all.left, 10);
    EXPECT_EQ(all.top, 20);
    EXPECT_FALSE(inner->m_bInLayout);
}

}  // namespace
