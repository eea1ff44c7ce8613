/*
 * Checks the lookup tables behind the menu markup and the sampled curves behind its animations.
 * Names are turned into values and back, widget types are sorted into classes and compared with
 * the elements the factory builds, and curves are read at chosen points in time. Bad input is
 * expected to give a harmless answer and also to leave an assert text, which the cases collect
 * with TakeAsserts. Taking the texts empties the list, so each check covers only the calls since
 * the one before. The factory and the interpolator are singletons that live as long as the
 * fixture's root.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "MenuFixture.h"
#include "Menus/Common/MNU_Factory.h"
#include "Menus/Common/MNU_Interpolator.h"
#include "Menus/Common/MNU_Util.h"

namespace {

using EnumAndCurve = MenuTest;

// The enumeration picks the table, so one word can have different values: LEFT is 0 as an
// alignment and 2 as a direction. Case is ignored on the way in, and the name handed back may
// differ in case from the text given.
TEST_F(EnumAndCurve, ParseEnumTable) {
    struct Case {
        int enumeration;
        const char* text;
        int value;
    } cases[] = {
        {MNU_ENUM_INTERPOLATION, "sin", 4},
        {MNU_ENUM_INTERPOLATION, "CIRCLEDECEL", 6},
        {MNU_ENUM_HEADER_FOOTER_POS, "left and right", 1},
        {MNU_ENUM_ALIGNMENT, "LEFT", 0},
        {MNU_ENUM_DIRECTION, "LEFT", 2},
        {MNU_ENUM_TAG_TYPE, "cursor", 4},
        {MNU_ENUM_WIDGET_TYPE, "Slider", 10},
        {MNU_ENUM_CHECK_STATE, "chkover", 9},
        {MNU_ENUM_FRAME_ACTION, "continue", 2},
        {MNU_ENUM_FONT_KIND, "External", 2},
        {MNU_ENUM_ORIENTATION, "vertical", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MNU_CUtil::ParseEnum(c.enumeration, c.text), c.value);
        EXPECT_STRCASEEQ(MNU_CUtil::GetEnumName(c.enumeration, c.value), c.text);
    }
    EXPECT_TRUE(menutest::TakeAsserts().empty());
    // Focus and check states share their first five names and values.
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(MNU_CUtil::GetEnumName(MNU_ENUM_FOCUS_STATE, i), MNU_CUtil::GetEnumName(MNU_ENUM_CHECK_STATE, i));
    }
}

TEST_F(EnumAndCurve, BadEnumerationInputIsReportedAndAnswered) {
    // An unknown, an empty and a null name all give -1, with one assert each.
    EXPECT_EQ(MNU_CUtil::ParseEnum(MNU_ENUM_TAG_TYPE, "BUTTONS"), -1);
    EXPECT_EQ(MNU_CUtil::ParseEnum(MNU_ENUM_ALIGNMENT, ""), -1);
    EXPECT_EQ(MNU_CUtil::ParseEnum(MNU_ENUM_ALIGNMENT, nullptr), -1);
    EXPECT_EQ(menutest::TakeAsserts(), (std::vector<std::string>{"false", "false", "false"}));
    // NB_TAG_TYPES is one past the last valid enumeration, so this and -1 test both ends of the
    // range check. A value out of range, such as direction 4, gives an empty string and not null,
    // so callers can still print it.
    EXPECT_EQ(MNU_CUtil::ParseEnum(NB_TAG_TYPES, "PAGE"), -1);
    EXPECT_EQ(MNU_CUtil::ParseEnum(-1, "PAGE"), -1);
    EXPECT_STREQ(MNU_CUtil::GetEnumName(MNU_ENUM_DIRECTION, 4), "");
    EXPECT_EQ(menutest::TakeAsserts(),
              (std::vector<std::string>{"eTagType >= 0 && eTagType < NB_TAG_TYPES",
                                        "eTagType >= 0 && eTagType < NB_TAG_TYPES",
                                        "eType >=0 && eType < m_nbTypes[eTagType]"}));
}

TEST_F(EnumAndCurve, WidgetTypeClasses) {
    struct Case {
        int type;
        bool rect;
        bool focusable;
        bool radio;
    } cases[] = {
        {MNU_WT_AREAINST, false, false, false},   {MNU_WT_BUTTONINST, false, true, false},
        {MNU_WT_CHECKBOXINST, false, true, false}, {MNU_WT_RADIOBUTTONINST, false, true, true},
        {MNU_WT_IMAGE, true, false, false},       {MNU_WT_TEXT, true, false, false},
        {MNU_WT_EDITBOX, false, true, false},     {MNU_WT_LIST, false, true, false},
        {MNU_WT_PLACEHOLDER, true, false, false}, {MNU_WT_SLIDER, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(MNU_CUtil::IsRectState(c.type), c.rect);
        std::unique_ptr<MNU_CElement> element(MNU_CFactory::GetInstance()->CreateElement(c.type));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(MNU_CUtil::IsFocusable(element.get()), c.focusable);
        // The answer by widget type must agree with the real class, since code that trusts
        // IsFocusable may go on to use the element as an MNU_CFocusable.
        EXPECT_EQ(dynamic_cast<MNU_CFocusable*>(element.get()) != nullptr, c.focusable);
        EXPECT_EQ(MNU_CUtil::IsRadioButton(element.get()), c.radio);
    }
    EXPECT_TRUE(menutest::TakeAsserts().empty());
    // A movie, the unlisted type 11 and a null element are all answered with false but each leaves
    // an assert, unlike the types in the table.
    EXPECT_FALSE(MNU_CUtil::IsRectState(MNU_WT_MOVIE));
    EXPECT_FALSE(MNU_CUtil::IsRectState(11));
    EXPECT_FALSE(MNU_CUtil::IsFocusable(nullptr));
    EXPECT_EQ(menutest::TakeAsserts(), (std::vector<std::string>{"false", "false", "pElement"}));
}

TEST_F(EnumAndCurve, CurveSamples) {
    MNU_CInterpolator* in = MNU_CInterpolator::GetInstance();
    ASSERT_NE(in, nullptr);
    // The braces hold the duration, the elapsed time and the curve. With a duration of 1 the
    // elapsed time is the progress itself, and a result is 10 plus 100 times the curve's value;
    // linear at 0.3 gives 40.
    auto at = [&](int curve, float p) { return in->Compute(10.0f, 110.0f, {1.0f, p, curve}); };
    // Square at half time reads sample 150.
    EXPECT_FLOAT_EQ(at(E_SQUARE, 0.5f), 10.0f + 100.0f * 0.25f);
    EXPECT_FLOAT_EQ(at(E_SIN, 0.0f), 10.0f) << "Sin starts exactly at the start value";
    EXPECT_FLOAT_EQ(at(E_LINEAR, 0.3f), 40.0f);
    EXPECT_FLOAT_EQ(at(E_ROOT, 0.25f), 10.0f + 100.0f * 0.5f);
    // CircleDecel at 0 is 1 - Circle(299): a few millionths of the way.
    float decel = in->GetSample(E_CIRCLEDECEL, 0);
    // The expected number is 1 - sqrt(1 - (1/300)^2), about 0.0000056, so this curve starts a
    // little off the start value where Sin starts exactly on it.
    EXPECT_NEAR(decel, 0.0000056f, 0.0000005f);
    EXPECT_FLOAT_EQ(at(E_CIRCLEDECEL, 0.0f), 10.0f + 100.0f * decel);
    // Progress 0.9999 reads the last sample.
    EXPECT_FLOAT_EQ(at(E_SQUARE, 0.9999f), 10.0f + 100.0f * in->GetSample(E_SQUARE, 299));
    // The last sample of Square is near (299/300)^2 = 0.993, so the samples alone never reach the
    // target; that is left to the case of progress 1.
    EXPECT_NE(in->GetSample(E_SQUARE, 299), 1.0f);
    EXPECT_FLOAT_EQ(in->GetSample(E_CIRCLE, 0), 0.0f);
    EXPECT_TRUE(menutest::TakeAsserts().empty());
}

TEST_F(EnumAndCurve, CurveEndsAndRefusals) {
    MNU_CInterpolator* in = MNU_CInterpolator::GetInstance();
    for (int curve = E_LINEAR; curve <= E_CIRCLEDECEL; ++curve) {
        SCOPED_TRACE(curve);
        // These compare exactly, without a tolerance: from the end of the duration on, the target
        // itself must come back, however late the time, or an animation would stop just short of
        // it.
        EXPECT_EQ(in->Compute(3.0f, 7.0f, {2.0f, 2.0f, curve}), 7.0f) << "progress 1 gives the target";
        EXPECT_EQ(in->Compute(3.0f, 7.0f, {2.0f, 50.0f, curve}), 7.0f);
        EXPECT_EQ(in->Compute(3.0f, 7.0f, {2.0f, -1.0f, curve}), 3.0f) << "before the start: the start value";
        // A duration of zero at time zero gives the start value, not the target.
        EXPECT_EQ(in->Compute(3.0f, 7.0f, {0.0f, 0.0f, curve}), 3.0f);
    }
    EXPECT_TRUE(menutest::TakeAsserts().empty());
    // Without a curve the start value is returned although half the time has passed, and the call
    // is reported.
    EXPECT_EQ(in->Compute(3.0f, 7.0f, {1.0f, 0.5f, E_NONE}), 3.0f);
    EXPECT_EQ(menutest::TakeAsserts(), (std::vector<std::string>{"eTable != E_NONE"}));
}

TEST_F(EnumAndCurve, SingletonsAreGuarded) {
    // The root made them; a second creation is refused and the first stays.
    MNU_CInterpolator* first = MNU_CInterpolator::GetInstance();
    MNU_CInterpolator::CreateInstance(new MNU_CInterpolator(10));
    EXPECT_EQ(MNU_CInterpolator::GetInstance(), first);
    EXPECT_EQ(menutest::TakeAsserts(), (std::vector<std::string>{"!m_pSingleton"}));
    // Dropping the root takes both singletons with it. Asking for one afterwards gives null and an
    // assert, and the two classes word that assert differently, so the order of the two calls
    // above matters for the list below.
    root_.reset();
    EXPECT_EQ(MNU_CFactory::GetInstance(), nullptr);
    EXPECT_EQ(MNU_CInterpolator::GetInstance(), nullptr);
    EXPECT_EQ(menutest::TakeAsserts(), (std::vector<std::string>{"m_pSingleton != NULL", "m_pSingleton"}));
}

}  // namespace
