// The slider: layout of its four parts, keys, the pointer on the buttons,
// the track and the handle, change notices, and ranges that cannot divide.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "MenuPieces.h"

using namespace menutest;

namespace {

// Drives one slider through its layout, key and pointer calls, and checks its value, its part
// rectangles and the notices written to a log. Part builds a button or area of a given size; the
// fixture owns four of them and links them to the slider by raw pointer. With 10-unit buttons and
// a 100-unit track, the track runs from 10 to 110. The handle's start moves over the 90 units its
// own width leaves free, while a pointer position is read against the full 100, so handle and
// pointer positions need separate arithmetic.
template <class Tag>
std::unique_ptr<Tag> Part(int16_t w, int16_t h) {
    auto tag = std::make_unique<Tag>();
    auto* placeholder = new MNU_CPlaceholder;
    // Rectangles are ordered left, right, top, bottom, so this one is w wide and h high from the
    // origin.
    static_cast<MNU_CRectData*>(placeholder->GetData())->m_Rect = {0, w, 0, h};
    auto* e = new MNU_CElement(placeholder);
    auto* key = new MNU_CRectData;
    key->m_Rect = {0, w, 0, h};
    e->AddKeyframe(new MNU_CKeyframe(key));
    tag->AddElement(e);
    return tag;
}

// Member order matters: handler is built from log and element from slider, so each must be
// declared after what it uses.
struct Sliders : MenuTest {
    Lines log;
    LogFocusHandler handler{log, "F"};
    std::unique_ptr<MNU_CButton> dec = Part<MNU_CButton>(10, 10), inc = Part<MNU_CButton>(10, 10),
                                 handle = Part<MNU_CButton>(10, 10);
    std::unique_ptr<MNU_CArea> track = Part<MNU_CArea>(100, 10);
    MNU_CSlider* slider = new MNU_CSlider;
    MNU_CFocusable element{slider};
    MNU_CPage page;
    MNU_CFocusable* right = nullptr;

    void SetUp() override {
        MenuTest::SetUp();
        slider->m_HeaderLink.m_pTarget = dec.get();
        slider->m_FooterLink.m_pTarget = inc.get();
        slider->m_HandleLink.m_pTarget = handle.get();
        slider->m_SurfaceLink.m_pTarget = track.get();
        element.SetName("s");
        element.AddHandler(&handler);
        right = AddLogElement(&page, log, "r", {});
        right->AddHandler(&handler);
        // Every direction leads to the same neighbour, so a key that moves the focus shows up on
        // right whichever way it points.
        for (MNU_CFocusable*& n : element.m_Neighbors) n = right;
        element.SetFocus();
        // Drops whatever the setup wrote, so tests count from an empty log.
        log.clear();
    }
    // Counts activations of the slider's own element since log was last cleared; entries for other
    // names do not match.
    int Notices() const { return static_cast<int>(std::count(log.begin(), log.end(), "F:s activated")); }
    void Down(int16_t x, int16_t y) { slider->OnPointerDown(&element, {1, x, y}); }
    void Move(int16_t x, int16_t y) { slider->OnPointerMove(&element, {1, x, y}); }
    void Up(int16_t x, int16_t y) { slider->OnPointerUp(&element, {1, x, y}); }
};

TEST_F(Sliders, LayoutPlacesTheHandleByTheValue) {
    slider->m_fValue = 4.0f;
    slider->Layout();
    EXPECT_EQ(slider->m_DecrementRect, (MNU_SRect{0, 10, 0, 10}));
    EXPECT_EQ(slider->m_TrackRect, (MNU_SRect{10, 110, 0, 10}));
    EXPECT_EQ(slider->m_IncrementRect, (MNU_SRect{110, 120, 0, 10}));
    // Value 4 of 10 takes 36 of the 90 free units, so the handle starts at 10 + 36.
    EXPECT_EQ(slider->m_HandleRect, (MNU_SRect{46, 56, 0, 10}));
    MNU_SRect all;
    slider->GetRect(all);
    EXPECT_EQ(all, (MNU_SRect{0, 120, 0, 10}));
    // Whole steps: horizontal places 4.6 as 5, vertical as 4.6.
    struct Case {
        // 0 lays the parts out along x, 1 along y.
        int orientation;
        float value;
        int16_t start;
    } cases[] = {{0, 4.6f, 10 + 45}, {1, 4.6f, 10 + 41}, {0, 4.4f, 10 + 36}, {0, 10.0f, 100}, {0, 0.0f, 10}};
    for (const Case& c : cases) {
        slider->m_eOrientation = c.orientation;
        // Assigning frees the previous track, so the link is stale until the next line renews it;
        // Layout must not run in between.
        track = c.orientation ? Part<MNU_CArea>(10, 100) : Part<MNU_CArea>(100, 10);
        slider->m_SurfaceLink.m_pTarget = track.get();
        slider->m_fValue = c.value;
        slider->Layout();
        EXPECT_EQ(c.orientation ? slider->m_HandleRect.top : slider->m_HandleRect.left, c.start)
            << c.orientation << " " << c.value;
    }
}

TEST_F(Sliders, RangeEndsWithAMargin) {
    slider->SetRange(2, 12);
    slider->m_Margin = 3;
    slider->m_fValue = 2.0f;
    slider->Layout();
    EXPECT_EQ(slider->m_HandleRect.left, 10 + 3);
    slider->m_fValue = 12.0f;
    slider->Layout();
    // The margin of 3 counts at both ends: 100 - 10 - 6 leaves 84 units of travel.
    EXPECT_EQ(slider->m_HandleRect.left, 10 + 3 + 84);
    EXPECT_EQ(slider->m_HandleRect.right, 110 - 3);
}

TEST_F(Sliders, RangesThatCannotDivideAreRefused) {
    for (auto [lo, hi] : {std::pair{0, 0}, std::pair{5, 5}, std::pair{7, 3}}) {
        slider->SetRange(lo, hi);
        EXPECT_EQ(slider->m_RangeMin, 0);
        EXPECT_EQ(slider->m_RangeMax, 10);
    }
    // One assert per refused range, while the earlier limits of 0 and 10 stay in force.
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>(3, "min < max")));
    // Forced in anyway: the handle rests at the track start and the pointer
    // gives the minimum.
    slider->m_RangeMin = slider->m_RangeMax = 5;
    slider->m_fValue = 5.0f;
    slider->Layout();
    EXPECT_EQ(slider->m_HandleRect.left, 10);
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"rangeSize > 0"}));
    // A track without width, and a handle longer than its track.
    slider->m_RangeMax = 10;
    track = Part<MNU_CArea>(0, 10);
    slider->m_SurfaceLink.m_pTarget = track.get();
    slider->m_fValue = 7.0f;
    slider->Layout();
    // The free length is 0 - 10 here, so a plain proportion would put value 7 of 5 to 10 four
    // units before the track; the handle must stay at its start.
    EXPECT_EQ(slider->m_HandleRect.left, slider->m_TrackRect.left);
    track = Part<MNU_CArea>(5, 10);
    slider->m_SurfaceLink.m_pTarget = track.get();
    slider->Layout();
    EXPECT_EQ(slider->m_HandleRect.left, slider->m_TrackRect.left);
    Down(slider->m_TrackRect.left + 2, 5);
    Up(slider->m_TrackRect.left + 2, 5);
    // Only the bounds are checked: a press on so short a track may pick any value within the
    // range.
    EXPECT_GE(slider->m_fValue, 5.0f);
    EXPECT_LE(slider->m_fValue, 10.0f);
}

// A key along the slider's axis steps by one until the end of the range, then passes the focus on;
// a key across the axis moves the focus at once. Keys 35 and 36 go to the maximum and minimum. A
// step from 4.6 lands on the whole number 4, not 3.6. At 0.2, key 36 changes nothing and gives no
// notice, since the value already rounds to the minimum.
TEST_F(Sliders, KeysStepOrMoveTheFocus) {
    struct Case {
        int orientation;
        float value;
        uint32_t key;
        float after;
        bool moved;
        int notices;
    } cases[] = {
        {0, 10.0f, 39, 10.0f, true, 0}, {0, 5.0f, 39, 6.0f, false, 1}, {0, 0.0f, 37, 0.0f, true, 0},
        {0, 4.6f, 37, 4.0f, false, 1},  {0, 5.0f, 38, 5.0f, true, 0},  {1, 5.0f, 40, 6.0f, false, 1},
        {1, 5.0f, 39, 5.0f, true, 0},   {0, 3.0f, 35, 10.0f, false, 1}, {0, 3.0f, 36, 0.0f, false, 1},
        {0, 0.2f, 36, 0.2f, false, 0},
    };
    for (const Case& c : cases) {
        slider->m_eOrientation = c.orientation;
        slider->m_fValue = c.value;
        // An earlier case may have left the focus on right, so it is handed back before the log is
        // cleared.
        right->KillFocus();
        element.SetFocus();
        log.clear();
        slider->OnKeyDown(&element, {c.key, 0});
        EXPECT_FLOAT_EQ(slider->m_fValue, c.after) << c.key << " at " << c.value;
        EXPECT_EQ(right->HasFocus(), c.moved) << c.key << " at " << c.value;
        EXPECT_EQ(Notices(), c.notices) << c.key << " at " << c.value;
    }
}

// While dragging, the value is (x - 10) / 10, held within 0 to 10, and keeps its fraction. A
// notice comes only when the rounded value changes: 4.0 to 4.2 is silent, 4.6 rounds to 5 and
// counts. Notices add up over the steps because the log is not cleared.
TEST_F(Sliders, DraggingNoticesEachNewWholeNumber) {
    Down(15, 5);  // the handle at 0
    EXPECT_TRUE(slider->CapturesPointer());
    struct Step {
        int16_t x;
        float value;
        int notices;
    } steps[] = {{50, 4.0f, 1}, {52, 4.2f, 1}, {56, 4.6f, 2}, {500, 10.0f, 3}, {0, 0.0f, 4}};
    for (const Step& s : steps) {
        Move(s.x, 5);
        EXPECT_NEAR(slider->m_fValue, s.value, 1e-5f) << s.x;
        EXPECT_EQ(Notices(), s.notices) << s.x;
    }
    // Released on the handle, which went with the pointer.
    Up(15, 5);
    EXPECT_FALSE(slider->CapturesPointer());
    // The release position counts too: 15 lies 5 units into the track, which gives 0.5.
    EXPECT_NEAR(slider->m_fValue, 0.5f, 1e-5f);
}

TEST_F(Sliders, ButtonsAndTrackActOnReleaseOverThePressedPart) {
    slider->m_fValue = 5.0f;
    Down(115, 5);  // increment
    Up(60, 5);     // released over the track
    EXPECT_FLOAT_EQ(slider->m_fValue, 5.0f);
    EXPECT_EQ(Notices(), 0);
    Down(115, 5);
    Up(116, 6);
    EXPECT_FLOAT_EQ(slider->m_fValue, 6.0f);
    Down(5, 5);
    Up(5, 5);
    EXPECT_FLOAT_EQ(slider->m_fValue, 5.0f);
    Down(90, 5);  // the track jumps to the pointer
    Up(90, 5);
    // 90 lies 80 units into the track of 100, hence 8.
    EXPECT_FLOAT_EQ(slider->m_fValue, 8.0f);
    // One notice each for the changes to 6, 5 and 8; the cancelled press added none.
    EXPECT_EQ(Notices(), 3);
    // Disabled: nothing is hit.
    element.SetEnabled(false);
    EXPECT_EQ(slider->PartAt(115, 5), MNU_CSlider::PART_NONE);
    element.SetEnabled(true);
    // At the maximum the increment button is not there to hit.
    slider->m_fValue = 10.0f;
    EXPECT_EQ(slider->PartAt(115, 5), MNU_CSlider::PART_NONE);
    // Only the button that could not change the value drops out; the opposite one still answers.
    EXPECT_EQ(slider->PartAt(5, 5), MNU_CSlider::PART_DECREMENT);
}

}  // namespace
