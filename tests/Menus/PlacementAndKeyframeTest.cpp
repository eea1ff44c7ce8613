/*
 * Checks how menu elements get their place: display stack offsets, the data kinds the factory
 * makes, keyframe poses over time, the frame actions and area instances. Most keyframe tests build
 * a small two-key tag, set or advance its time, and read back the element's rectangle, current key
 * or the tag's time. The display stack is shared by all tests, so the fixture empties it after
 * each one. Library assertions are collected and taken out by the tests that expect them, so each
 * check sees just those since the last take.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "Menus/Common/MNU_Factory.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_Factory.h"

namespace {

class Placement : public MenuTest {
protected:
    // The stack is static, so entries left by a failed test would shift the placements of the next
    // one.
    void TearDown() override {
        MNU_CDisplayStack::Clear();
        MenuTest::TearDown();
    }
};

TEST_F(Placement, ApplyCopiesAndAddsOnlyTheTop) {
    MNU_CPositionData target(1, 1, 30.0f), source(5, 6, 99.0f);
    // With nothing on the stack the source is copied as it is.
    MNU_CDisplayStack::Apply(target, source);
    EXPECT_EQ(target.m_X, 5);
    EXPECT_EQ(target.m_Y, 6);
    EXPECT_EQ(target.m_fRotation, 30.0f) << "position data keeps its rotation";

    MNU_CRectData rect_target, rect_source;
    rect_source.m_Rect = {10, 30, 40, 50};
    rect_source.m_fRotation = 45.0f;
    MNU_CDisplayStack::Push(MNU_CPositionData(100, 200, 0.0f));
    MNU_CDisplayStack::Push(MNU_CPositionData(1000, 2000, 0.0f));
    // The top entry is 1000,2000, so 10 becomes 1010 and 40 becomes 2040. Adding up both entries
    // would have given 1110 and 2240.
    MNU_CDisplayStack::Apply(rect_target, rect_source);
    EXPECT_EQ(rect_target.m_Rect, (MNU_SRect{1010, 1030, 2040, 2050})) << "the top only, not accumulated";
    EXPECT_EQ(rect_target.m_fRotation, 45.0f) << "rectangle data copies the rotation";
    MNU_CDisplayStack::Drop();
    // With the upper entry gone the offset is 100,200, giving 5 + 100 and 6 + 200. The target's
    // old values play no part.
    MNU_CDisplayStack::Apply(target, source);
    EXPECT_EQ(target.m_X, 105);
    EXPECT_EQ(target.m_Y, 206);
    MNU_CDisplayStack::Drop();
    EXPECT_TRUE(menutest::TakeAsserts().empty());
}

TEST_F(Placement, RectangleDefaultsAndSetPosition) {
    MNU_CRectData r;
    EXPECT_EQ(r.m_Rect, (MNU_SRect{0, 20, 20, 0}));
    r.SetPosition(100, 50);
    // Setting the position moves the rectangle and keeps its extents, even the default's negative
    // one: the third value becomes 50 and the fourth 50 + (0 - 20) = 30.
    EXPECT_EQ(r.m_Rect, (MNU_SRect{100, 120, 50, 30}));
    int16_t x = 0, y = 0;
    r.GetPosition(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // A placeholder element's rectangle before the package sets it.
    std::unique_ptr<MNU_CElement> e(MNU_CFactory::GetInstance()->CreateElement(MNU_WT_PLACEHOLDER));
    // Filled with 9 so that a call that writes nothing can be told from one that writes the
    // default.
    MNU_SRect got{9, 9, 9, 9};
    e->GetWidget()->GetRect(got);
    EXPECT_EQ(got, (MNU_SRect{0, 20, 20, 0}));
    // Non-rectangle widgets leave the rectangle given (unless they have a
    // rectangle operation of their own).
    struct Plain : MNU_CWidget {
        Plain() : MNU_CWidget(new MNU_CPositionData) {}
        void Draw() override {}
        int GetType() const override { return MNU_WT_SLIDER; }
    } plain;
    got = {9, 9, 9, 9};
    plain.GetRect(got);
    EXPECT_EQ(got, (MNU_SRect{9, 9, 9, 9}));
}

TEST_F(Placement, StackBoundsAreKept) {
    // Fills the stack to its limit of ten with x from 0 to 9, so the top's x tells which push was
    // last stored.
    for (int i = 0; i < MNU_CDisplayStack::MAX_STACK; ++i) MNU_CDisplayStack::Push(MNU_CPositionData(int16_t(i), 0, 0));
    EXPECT_TRUE(menutest::TakeAsserts().empty());
    MNU_CDisplayStack::Push(MNU_CPositionData(77, 77, 0));
    EXPECT_EQ(menutest::TakeAsserts(), (std::vector<std::string>{"m_nStates < MAX_STACK"}));
    EXPECT_EQ(MNU_CDisplayStack::GetCount(), 10);
    EXPECT_EQ(MNU_CDisplayStack::GetTop().m_X, 9) << "the refused push wrote nothing";
    for (int i = 0; i < MNU_CDisplayStack::MAX_STACK; ++i) MNU_CDisplayStack::Drop();
    // One drop more than there were entries: it must assert and leave the count at 0, not go below
    // it.
    MNU_CDisplayStack::Drop();
    EXPECT_EQ(menutest::TakeAsserts(), (std::vector<std::string>{"m_nStates > 0"}));
    EXPECT_EQ(MNU_CDisplayStack::GetCount(), 0);
}

TEST_F(Placement, FactoryKindsByType) {
    MNU_CFactory* f = MNU_CFactory::GetInstance();
    struct Case {
        int type;
        bool rect_data;
    } cases[] = {{MNU_WT_BUTTONINST, false}, {MNU_WT_IMAGE, true},  {MNU_WT_TEXT, true},
                 {MNU_WT_PLACEHOLDER, true}, {MNU_WT_LIST, false}, {MNU_WT_AREAINST, false}};
    for (const Case& c : cases) {
        std::unique_ptr<MNU_CElementData> d(f->CreateElementData(c.type));
        // Stops the test on null, as the checks below would then report misleading cast results.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(dynamic_cast<MNU_CRectData*>(d.get()) != nullptr, c.rect_data) << c.type;
        // The two data kinds exclude each other: rectangle data is no position data, so code must
        // not cast one to the other.
        EXPECT_EQ(dynamic_cast<MNU_CPositionData*>(d.get()) != nullptr, !c.rect_data) << c.type;
    }
    std::unique_ptr<MNU_CElementData> image(f->CreateElementData(MNU_WT_IMAGE));
    EXPECT_NE(dynamic_cast<MNU_CImageData*>(image.get()), nullptr);
    std::unique_ptr<MNU_CElement> list(f->CreateElement(MNU_WT_LIST));
    auto* l = dynamic_cast<MNU_CList*>(list->GetWidget());
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->m_bInteractive && l->m_bShowCurrent);
    EXPECT_FALSE(l->m_bShowUnfocused || l->m_bCentred);
    EXPECT_TRUE(menutest::TakeAsserts().empty());
    // Kinds the factory doesn't make give null and one assertion each. The record was emptied just
    // above, so the five counted belong to these five calls.
    EXPECT_EQ(f->CreateElement(MNU_WT_MOVIE), nullptr);
    EXPECT_EQ(f->CreateWidget(MNU_WT_MOVIE), nullptr);
    EXPECT_EQ(f->CreateElementData(11), nullptr);
    EXPECT_EQ(f->CreateTag(5), nullptr);
    EXPECT_EQ(f->CreateAction(3), nullptr);
    EXPECT_EQ(menutest::TakeAsserts().size(), 5u);
}

// ------------------------------------------------------------ keyframes

// A tag of 40 ms frames with one placeholder element keyed at 10 and 20.
struct KeyedTag {
    std::unique_ptr<MNU_CArea> tag = std::make_unique<MNU_CArea>();
    MNU_CElement* element;
    // At 40 ms a frame, key 10 falls at 0.4 s and key 20 at 0.8 s. The curve is put on the later
    // key while the earlier has none: the way from one key to the next is set by the key it leads
    // to.
    KeyedTag(int curve) {
        tag->m_FrameMs = 40;
        element = MNU_CFactory::GetInstance()->CreateElement(MNU_WT_PLACEHOLDER);
        // Added before key 10 on purpose, so the tag depends on the keys being sorted by frame and
        // not by order of adding.
        element->AddKeyframe(Key(20, curve, {100, 200, 100, 200}));
        element->AddKeyframe(Key(10, E_NONE, {0, 100, 0, 100}));
        tag->AddElement(element);
        tag->SetTime(0.0f, false);  // as a loaded tag: posed at 0, before the first key
    }
    static MNU_CKeyframe* Key(int frame, int curve, MNU_SRect r) {
        MNU_CKeyframe* k = MNU_CFactory::GetInstance()->CreateKeyframe(MNU_WT_PLACEHOLDER);
        k->SetFrameIdx(frame);
        k->m_eInterpolation = curve;
        static_cast<MNU_CRectData*>(k->GetData())->m_Rect = r;
        return k;
    }
    MNU_SRect Rect() const { return static_cast<MNU_CRectData*>(element->GetWidget()->GetData())->m_Rect; }
};

TEST_F(Placement, KeyframePosesOverTime) {
    struct Case {
        int curve;
        float t;
        int key;
        MNU_SRect rect;
    } cases[] = {
        {E_LINEAR, 0.3f, -1, {0, 20, 20, 0}},        // before frame 10 (0.4 s): hidden, untouched
        {E_LINEAR, 0.4f, 0, {0, 100, 0, 100}},
        {E_LINEAR, 0.6f, 0, {50, 150, 50, 150}},     // half way
        {E_NONE, 0.6f, 0, {0, 100, 0, 100}},         // holds until the next key
        {E_NONE, 0.79f, 0, {0, 100, 0, 100}},
        {E_NONE, 0.8f, 1, {100, 200, 100, 200}},     // then jumps
        {E_LINEAR, 5.0f, 1, {100, 200, 100, 200}},   // the last pose stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.curve << " at " << c.t);
        // A new tag for each case, so no pose or current key carries over from the case before.
        KeyedTag k(c.curve);
        // For the linear case at 0.6 s, the share of the way is (0.6 - 0.4) / (0.8 - 0.4) = 0.5,
        // so 0 becomes 50 and 100 becomes 150.
        k.tag->SetTime(c.t, true);
        EXPECT_EQ(k.element->m_iCurrentFrame, c.key);
        EXPECT_EQ(k.Rect(), c.rect);
    }
    KeyedTag k(E_LINEAR);
    EXPECT_EQ(k.element->m_Keyframes[0]->GetFrameIdx(), 10) << "keys sorted by frame";
    // A second key on frame 10 is refused with false and an assertion, and the two keys already
    // there stay.
    EXPECT_FALSE(k.element->AddKeyframe(KeyedTag::Key(10, E_NONE, {})));
    EXPECT_EQ(menutest::TakeAsserts(), (std::vector<std::string>{"(*it)->GetFrameIdx() != pKeyframe->GetFrameIdx()"}));
    EXPECT_EQ(k.element->m_Keyframes.size(), 2u);
}

// An action that counts its runs.
class CountingAction : public MNU_CFrameAction {
public:
    // The counter belongs to the test and must outlive the action.
    explicit CountingAction(int* runs) : runs_(runs) {}
    void Accept(MNU_CVisitor*) override {}
    void Execute() override { ++*runs_; }
    int GetType() const override { return MNU_FA_CONTINUE; }

private:
    int* runs_;
};

TEST_F(Placement, ActionsRunWhenTheKeyChanges) {
    KeyedTag k(E_LINEAR);
    int runs = 0;
    k.element->m_Keyframes[0]->m_Actions.emplace_back(new CountingAction(&runs));
    // Passing false poses the element and makes key 0 current, but runs nothing.
    k.tag->SetTime(0.45f, false);
    EXPECT_EQ(runs, 0) << "posing without actions";
    // Goes back before the first key so that no key is current. Without this step key 0 would
    // still be current and the next call would see no change and run nothing.
    k.tag->SetTime(0.1f, true);
    k.tag->SetTime(0.45f, true);
    EXPECT_EQ(runs, 1);
    k.tag->SetTime(0.5f, true);
    k.tag->SetTime(0.5f, true);
    EXPECT_EQ(runs, 1) << "the same key does not run again";
}

TEST_F(Placement, StopAndContinueDriveTheTarget) {
    KeyedTag k(E_LINEAR);
    auto* stop = new MNU_CStopAction;
    stop->m_Link.m_pTarget = k.tag.get();
    // Put on the key at frame 20, which is reached at 0.8 s. The first update ends at 0.5 s and
    // passes only key 0; the second ends at 1.0 s and triggers the stop.
    k.element->m_Keyframes[1]->m_Actions.emplace_back(stop);
    k.tag->m_bPlaying = true;
    k.tag->Update(0.5f);
    EXPECT_TRUE(k.tag->m_bPlaying);
    k.tag->Update(0.5f);
    EXPECT_FALSE(k.tag->m_bPlaying) << "stopped at frame 20";
    // The stop doesn't pull the time back to its key: the tag rests at 1.0 s, not 0.8 s.
    EXPECT_FLOAT_EQ(k.tag->m_fTime, 1.0f);
    k.tag->Update(0.5f);
    EXPECT_FLOAT_EQ(k.tag->m_fTime, 1.0f) << "a stopped tag keeps its time";
    auto* go = new MNU_CContinueAction;
    go->m_Link.m_pTarget = k.tag.get();
    k.element->m_Keyframes[0]->m_Actions.emplace_back(go);
    // Going back from key 1 to key 0 is a change of key too, so the continue action runs and the
    // tag plays again.
    k.tag->SetTime(0.4f, true);
    EXPECT_TRUE(k.tag->m_bPlaying);
}

TEST_F(Placement, GotoFrameMovesTheWholeTag) {
    KeyedTag k(E_LINEAR);
    // A second element keyed at 0 and 20 follows the jump too.
    MNU_CElement* other = MNU_CFactory::GetInstance()->CreateElement(MNU_WT_PLACEHOLDER);
    other->AddKeyframe(KeyedTag::Key(0, E_NONE, {1, 1, 1, 1}));
    other->AddKeyframe(KeyedTag::Key(20, E_NONE, {2, 2, 2, 2}));
    k.tag->AddElement(other);
    auto* jump = new MNU_CGotoFrameAction;
    jump->m_Link.m_pTarget = k.tag.get();
    jump->m_FrameIdx = 20;
    k.element->m_Keyframes[0]->m_Actions.emplace_back(jump);
    int landed = 0;
    k.element->m_Keyframes[1]->m_Actions.emplace_back(new CountingAction(&landed));
    // Reaching key 0 at 0.4 s runs the jump to frame 20, so the tag ends at 20 * 0.04 = 0.8 s. The
    // jump acts on the tag, not on the element that holds it, so the other element must end on its
    // own key 20.
    k.tag->SetTime(0.4f, true);
    EXPECT_FLOAT_EQ(k.tag->m_fTime, 0.8f);
    EXPECT_EQ(landed, 1) << "the actions of the key landed on ran";
    EXPECT_EQ(other->m_iCurrentFrame, 1);
    EXPECT_EQ(static_cast<MNU_CRectData*>(other->GetWidget()->GetData())->m_Rect, (MNU_SRect{2, 2, 2, 2}));
}

TEST_F(Placement, CyclicGotoFramesStop) {
    // Frame 10 jumps to 20 and frame 20 back to 10, for ever in the data.
    KeyedTag k(E_NONE);
    auto* to20 = new MNU_CGotoFrameAction;
    to20->m_Link.m_pTarget = k.tag.get();
    to20->m_FrameIdx = 20;
    auto* to10 = new MNU_CGotoFrameAction;
    to10->m_Link.m_pTarget = k.tag.get();
    to10->m_FrameIdx = 10;
    // Counts the landings on frame 10, which is once for each round trip.
    int runs = 0;
    k.element->m_Keyframes[0]->m_Actions.emplace_back(new CountingAction(&runs));
    k.element->m_Keyframes[0]->m_Actions.emplace_back(to20);
    k.element->m_Keyframes[1]->m_Actions.emplace_back(to10);
    k.tag->SetTime(0.4f, true);
    EXPECT_GT(runs, 1);
    // At most one landing for each allowed jump, plus the first one made by SetTime itself.
    EXPECT_LE(runs, MNU_CGotoFrameAction::MAX_NESTED_JUMPS + 1);
    // Several jumps on each key: the chain's total is bounded too.
    KeyedTag wide(E_NONE);
    int wide_runs = 0;
    wide.element->m_Keyframes[0]->m_Actions.emplace_back(new CountingAction(&wide_runs));
    // Four jumps on each key make the chain branch at every level, so a limit on depth alone would
    // still let the total grow with powers of four. The second limit bounds all jumps of the chain
    // together.
    for (int key = 0; key < 2; ++key) {
        for (int i = 0; i < 4; ++i) {
            auto* jump = new MNU_CGotoFrameAction;
            jump->m_Link.m_pTarget = wide.tag.get();
            jump->m_FrameIdx = key == 0 ? 20 : 10;
            wide.element->m_Keyframes[size_t(key)]->m_Actions.emplace_back(jump);
        }
    }
    wide.tag->SetTime(0.4f, true);
    EXPECT_GT(wide_runs, 1);
    EXPECT_LE(wide_runs, MNU_CGotoFrameAction::MAX_CHAIN_JUMPS + 1);
    // The chain is over: a later jump works again.
    KeyedTag fresh(E_NONE);
    auto* jump = new MNU_CGotoFrameAction;
    jump->m_Link.m_pTarget = fresh.tag.get();
    jump->m_FrameIdx = 20;
    fresh.element->m_Keyframes[0]->m_Actions.emplace_back(jump);
    // A limit still counted as used up by the chains stopped above would block this jump and leave
    // the tag at 0.4 s.
    fresh.tag->SetTime(0.4f, true);
    EXPECT_FLOAT_EQ(fresh.tag->m_fTime, 0.8f);
}

TEST_F(Placement, BoundsHotPointAndColours) {
    MNU_CArea tag;
    MNU_CElement* e = MNU_CFactory::GetInstance()->CreateElement(MNU_WT_PLACEHOLDER);
    static_cast<MNU_CRectData*>(e->GetWidget()->GetData())->m_Rect = {300, 400, 250, 260};
    e->m_bVisible = false;
    tag.AddElement(e);
    MNU_SRect bounds{1, 1, 1, 1};
    // Starts with other values to show that the call sets the rectangle and doesn't extend the one
    // passed in.
    tag.GetBounds(bounds);
    EXPECT_EQ(bounds, (MNU_SRect{0, 400, 0, 260})) << "the origin is always inside, hidden elements count";

    static_cast<MNU_CRectData*>(e->GetWidget()->GetData())->m_Rect = {100, 200, 50, 90};
    int16_t x = 0, y = 0;
    // Across, the point is the middle, (100 + 200) / 2 = 150. On the other axis it is 80, not the
    // middle 70.
    e->GetWidget()->GetHotPoint(x, y);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 80);

    MNU_CImageData from, to, now;
    for (auto& c : from.m_Colors) c = 0;
    for (auto& c : to.m_Colors) c = 0xFFFFFFFFu;
    to.m_fTilingU = 3.0f;
    // Half way between the two states. Each colour byte is worked out alone and rounded down: 0xFF
    // / 2 = 127.5 gives 0x7F.
    MNU_SInterpolation half{1.0f, 0.5f, E_LINEAR, 1, &from, &to};
    now.Interpolate(half);
    for (uint32_t c : now.m_Colors) {
        EXPECT_EQ(c, 0x7F7F7F7Fu);
    }
    EXPECT_FLOAT_EQ(now.m_fTilingU, 2.0f);
    MNU_CTextData tf, tt, tn;
    tf.m_Color = 0x00FF0000u;
    tt.m_Color = 0xFF00FF00u;
    tt.m_ExtraOffsetY = 10;
    // Bytes that rise and bytes that fall meet at the same value: 00 to FF and FF to 00 both give
    // 7F, and the last byte is 00 at both ends and stays 00.
    tn.Interpolate({1.0f, 0.5f, E_LINEAR, 1, &tf, &tt});
    EXPECT_EQ(tn.m_Color, 0x7F7F7F00u);
    EXPECT_EQ(tn.m_ExtraOffsetY, 5);
    MNU_CPositionData pa(0, 0, 10.0f), pb(10, 20, 90.0f), pn(0, 0, 33.0f);
    pn.Interpolate({1.0f, 0.5f, E_LINEAR, 1, &pa, &pb});
    EXPECT_EQ(pn.m_X, 5);
    EXPECT_EQ(pn.m_Y, 10);
    EXPECT_EQ(pn.m_fRotation, 33.0f) << "position data does not interpolate the rotation";
}

TEST_F(Placement, AreaInstanceDrawsAndMeasuresItsTarget) {
    MNU_CArea area;
    MNU_CElement* e = MNU_CFactory::GetInstance()->CreateElement(MNU_WT_PLACEHOLDER);
    static_cast<MNU_CRectData*>(e->GetWidget()->GetData())->m_Rect = {10, 20, 30, 40};
    e->AddKeyframe(KeyedTag::Key(0, E_NONE, {10, 20, 30, 40}));
    area.AddElement(e);
    MNU_CAreaInstance inst;
    MNU_SRect r{5, 5, 5, 5};
    inst.GetRect(r);
    // The 5s must be overwritten: without a target the instance reports an empty rectangle and
    // doesn't leave the caller's values.
    EXPECT_EQ(r, (MNU_SRect{})) << "no target: an empty rectangle";
    inst.Draw();  // nothing without a target
    inst.m_Link.m_pTarget = &area;
    inst.GetData()->SetPosition(100, 200);
    inst.GetRect(r);
    // The area's bounds take in its origin, so the element at 10 to 20 and 30 to 40 gives 0 to 20
    // and 0 to 40. Moved by 100,200 that is 100 to 120 and 200 to 240.
    EXPECT_EQ(r, (MNU_SRect{100, 120, 200, 240}));
    inst.Update(0.7f);
    EXPECT_FLOAT_EQ(area.m_fTime, 0.0f) << "an unsynchronized instance leaves the area's time";
    inst.m_bSynchronized = true;
    // Once synchronized, the instance passes the time on to the area, which starts from 0 here
    // because the earlier update never reached it.
    inst.Update(0.7f);
    EXPECT_FLOAT_EQ(area.m_fTime, 0.7f);
    inst.Draw();
    // Drawing the target must take off whatever placement it pushed, or later elements would be
    // drawn shifted.
    EXPECT_EQ(MNU_CDisplayStack::GetCount(), 0);
    EXPECT_TRUE(menutest::TakeAsserts().empty());
}

}  // namespace
