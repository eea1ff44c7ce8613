// Button, check-box and radio-button instances: the template frame each
// state shows, keys and the pointer, and what the template sees when drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "MenuPieces.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_PageStack.h"

using namespace menutest;

namespace {

// Writes the overrides and the placement it is drawn with.
class SeeWidget : public MNU_CWidget {
public:
    // The rectangle is ordered left, right, top, bottom, so this is a box 50 wide and 20 high at
    // the origin. The base class holds the data through m_pData, hence the cast to reach the
    // rectangle.
    explicit SeeWidget(Lines& log) : MNU_CWidget(new MNU_CRectData), log_(log) {
        static_cast<MNU_CRectData*>(m_pData.get())->m_Rect = {0, 50, 0, 20};
    }
    // Reads the static display stack at the moment of drawing, so the logged line shows what the
    // caller had in force just then. A null override is written as "-", which keeps "none set"
    // visible in the comparison.
    void Draw() override {
        const std::u16string* text = MNU_CDisplayStack::m_pTextOverride;
        const MNU_CPositionData& top = MNU_CDisplayStack::GetTop();
        log_.push_back("text " + (text ? Narrow(*text) : std::string("-")) + " material " +
                       (MNU_CDisplayStack::m_pMaterialOverride ? MNU_CDisplayStack::m_pMaterialOverride->GetName()
                                                               : "-") +
                       " at " + std::to_string(top.m_X) + "," + std::to_string(top.m_Y));
    }
    int GetType() const override { return MNU_WT_PLACEHOLDER; }

private:
    Lines& log_;
};

// Members are destroyed in reverse order, so the page stack goes before the page it was given, and
// the log outlives the handler that writes to it.
struct Buttons : MenuTest {
    Lines log;
    MNU_CPage page;
    MNU_CPageStack stack;
    LogFocusHandler handler{log, "F"};

    // Builds a template with a single element and a single keyframe, whose rectangle repeats the
    // widget's own. The caller keeps the returned pointer alive while instances use it, since
    // AddInstance is handed only the raw pointer.
    template <class Template>
    std::unique_ptr<Template> MakeTemplate() {
        auto t = std::make_unique<Template>();
        auto* e = new MNU_CElement(new SeeWidget(log));
        e->SetName("look");
        auto* key = new MNU_CRectData;
        key->m_Rect = {0, 50, 0, 20};
        e->AddKeyframe(new MNU_CKeyframe(key));
        t->AddElement(e);
        return t;
    }
    // An instance at (x, 100) of a template 50 x 20.
    template <class Element, class Widget>
    Element* AddInstance(const char* name, MNU_CArea* tmpl, int16_t x = 100) {
        // The position goes into both the widget and its only keyframe, so the two agree whichever
        // one is read.
        auto* widget = new Widget;
        widget->GetData()->SetPosition(x, 100);
        widget->m_Link.m_pTarget = tmpl;
        auto* e = new Element(widget);
        e->SetName(name);
        e->AddKeyframe(new MNU_CKeyframe(new MNU_CPositionData));
        e->m_Keyframes[0]->GetData()->SetPosition(x, 100);
        e->AddHandler(&handler);
        page.AddElement(e);
        return e;
    }
    // Turns the template time into tenths, so 3.0 reads as 30 and the checks compare whole
    // numbers. The cast is valid only for an element whose widget is a button instance or derives
    // from one.
    static int Frame(MNU_CElement* e) {
        return static_cast<int>(std::lround(static_cast<MNU_CButtonInstance*>(e->GetWidget())->m_fTime * 10.0f));
    }
};

TEST_F(Buttons, DefaultTimingsFollowTheState) {
    auto tmpl = MakeTemplate<MNU_CButton>();
    auto* b = AddInstance<MNU_CFocusable, MNU_CButtonInstance>("b", tmpl.get());
    MNU_SRect r;
    // The instance has no size of its own here: the template's 50 x 20 moved to (100, 100) gives
    // 100 to 150 across and 100 to 120 down.
    b->GetWidget()->GetRect(r);
    EXPECT_EQ(r, (MNU_SRect{100, 150, 100, 120}));
    stack.Push(&page, true);
    EXPECT_EQ(Frame(b), 0) << "enabled and idle";
    b->SetFocus();
    EXPECT_EQ(Frame(b), 30) << "focused, pointer elsewhere";
    // (120, 110) lies inside the instance, so the pointer state takes precedence over plain focus.
    stack.OnPointerMove({0, 120, 110});
    EXPECT_EQ(Frame(b), 40) << "pointer over";
    stack.OnPointerDown({1, 120, 110});
    EXPECT_EQ(Frame(b), 10) << "pressed";
    log.clear();
    // The release is one unit away from the press but still inside the rectangle, so it still
    // activates.
    stack.OnPointerUp({1, 121, 111});
    EXPECT_EQ(Frame(b), 40) << "released over it";
    EXPECT_EQ(log, (Lines{"F:b up", "F:b activated"}));
    // Outside the rectangle the frame falls back to 30, not 0, because the button still has focus.
    stack.OnPointerMove({0, 300, 300});
    EXPECT_EQ(Frame(b), 30);
    b->SetEnabled(false);
    EXPECT_EQ(Frame(b), 20);
}

TEST_F(Buttons, CheckBoxShowsItsCheckedStates) {
    auto tmpl = MakeTemplate<MNU_CCheckBox>();
    auto* c = AddInstance<MNU_CCheckable, MNU_CCheckBoxInstance>("c", tmpl.get());
    c->SetFocus();
    c->SetChecked(true);
    EXPECT_EQ(Frame(c), 80);
    c->SetEnabled(false);
    EXPECT_EQ(Frame(c), 70);
    c->SetEnabled(true);
    // Activating a checked box clears it, so the frame drops from the checked 80 to 30, the same
    // as a focused plain button.
    c->Activate();
    EXPECT_FALSE(c->IsChecked());
    EXPECT_EQ(Frame(c), 30);
}

TEST_F(Buttons, ReturnActsOnKeyUpOnly) {
    auto tmpl = MakeTemplate<MNU_CButton>();
    auto* b = AddInstance<MNU_CFocusable, MNU_CButtonInstance>("b", tmpl.get());
    struct Case {
        bool down;
        uint32_t key;
        Lines log;
    } cases[] = {
        {true, 13, {"F:b keydown 13"}},      {false, 13, {"F:b keyup 13", "F:b activated"}},
        {false, 128, {"F:b keyup 128", "F:b activated"}}, {true, 27, {"F:b keydown 27"}},
        {false, 27, {"F:b keyup 27", "F:b cancelled"}},   {false, 129, {"F:b keyup 129", "F:b cancelled"}},
        {false, 133, {"F:b keyup 133", "F:b cancelled"}}, {false, 32, {"F:b keyup 32"}},
    };
    for (const Case& c : cases) {
        log.clear();
        // Calls the widget directly, without the page stack. The answer is false even for keys
        // that activate or cancel, so the result shows only in the log.
        const bool answer = c.down ? b->GetWidget()->OnKeyDown(b, {c.key, 0}) : b->GetWidget()->OnKeyUp(b, {c.key, 0});
        EXPECT_FALSE(answer);
        EXPECT_EQ(log, c.log) << c.key << (c.down ? " down" : " up");
    }
}

TEST_F(Buttons, ArrowsNavigateUnlessInputIsLeftToTheHandlers) {
    auto tmpl = MakeTemplate<MNU_CButton>();
    auto* a = AddInstance<MNU_CFocusable, MNU_CButtonInstance>("a", tmpl.get());
    auto* b = AddInstance<MNU_CFocusable, MNU_CButtonInstance>("b", tmpl.get(), 300);
    // All four neighbours are the same element, so the loop shows that each arrow moves focus, not
    // which direction it maps to.
    for (int d : {MNU_DIR_UP, MNU_DIR_DOWN, MNU_DIR_LEFT, MNU_DIR_RIGHT}) a->m_Neighbors[d] = b;
    MNU_CUtil::SetDefaultFocus(&page);
    stack.Push(&page, true);
    for (uint32_t key : {37u, 38u, 39u, 40u}) {
        // The previous pass left focus on b. The elements' own focus and the page's pointer are
        // set separately, so both are put back.
        b->KillFocus();
        a->SetFocus();
        page.m_pFocused = a;
        stack.OnKeyDown({key, 0});
        EXPECT_EQ(page.m_pFocused, b) << key;
    }

    auto* widget = static_cast<MNU_CButtonInstance*>(a->GetWidget());
    widget->m_bHandlesInput = false;
    b->KillFocus();
    a->SetFocus();
    page.m_pFocused = a;
    log.clear();
    // Key 40 moved focus in the loop above; with m_bHandlesInput off it is only logged, and key 13
    // no longer activates.
    stack.OnKeyDown({40, 0});
    stack.OnKeyUp({13, 0});
    EXPECT_EQ(page.m_pFocused, a);
    EXPECT_EQ(log, (Lines{"F:a keydown 40", "F:a keyup 13"}));
    log.clear();
    // Focus moves to b first, so that a press on a would show up if it took focus.
    b->SetFocus();
    a->KillFocus();
    page.m_pFocused = b;
    log.clear();
    stack.OnPointerMove({0, 110, 110});
    stack.OnPointerDown({1, 110, 110});
    EXPECT_FALSE(a->IsPressed());
    EXPECT_FALSE(a->IsOver());
    EXPECT_EQ(page.m_pFocused, b) << "a handled press moves no focus";
    EXPECT_EQ(log, (Lines{"F:a move", "F:a down"})) << "the handlers still hear of everything";
}

TEST_F(Buttons, TemplateSeesLabelMaterialAndPlace) {
    auto tmpl = MakeTemplate<MNU_CButton>();
    auto* b = AddInstance<MNU_CFocusable, MNU_CButtonInstance>("b", tmpl.get());
    auto* widget = static_cast<MNU_CButtonInstance*>(b->GetWidget());
    MNU_CMaterial material;
    material.SetName("Shiny");
    log.clear();
    widget->Draw();
    widget->SetLabel(u"Play");
    widget->m_pMaterial = &material;
    widget->Draw();
    EXPECT_EQ(log, (Lines{"text - material - at 100,100", "text Play material Shiny at 100,100"}));
    // Both overrides are null again and the stack is empty, so a draw leaves nothing behind for
    // the next widget.
    EXPECT_EQ(MNU_CDisplayStack::m_pTextOverride, nullptr);
    EXPECT_EQ(MNU_CDisplayStack::m_pMaterialOverride, nullptr);
    EXPECT_EQ(MNU_CDisplayStack::GetCount(), 0);
}

}  // namespace
