/*
 * Turns integer type values into new tags, widgets, elements, keyframes and actions, and hands
 * images, texts, placeholders, materials and load visitors on to the two installed factories. An
 * element and its keyframes are chosen by the same widget type value, which decides both the
 * element class and the data class. A value with no matching case asserts and yields null, so
 * callers have to test the result. Create has to succeed before the other calls are of use, and
 * Destroy ends the instance together with its two factories.
 */
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_Factory.h"

#include "Menus/Common/MNU_LoadVisitor.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_Factory.cpp";
// Typed as a widget for CreateWidget; the callers that return other types ignore the result and
// return their own null.
MNU_CWidget* Unsupported() {
    MNU_ASSERT_TEXT(false, "false", kFile);
    return nullptr;
}
}  // namespace

MNU_CFactory::~MNU_CFactory() {
    delete m_pWidgetFactory;
    delete m_pVisitorFactory;
}

// Owns both arguments from the moment of the call, even when it refuses them, so the caller must
// not delete or reuse them. A second Create keeps the first instance and deletes the new pair.
void MNU_CFactory::Create(MNU_CWidgetFactory* pWidgetFactory, MNU_CVisitorFactory* pVisitorFactory) {
    MNU_ASSERT_TEXT(!m_pSingleton, "!m_pSingleton", kFile);
    MNU_ASSERT(pWidgetFactory, kFile);
    MNU_ASSERT(pVisitorFactory, kFile);
    // Repeats the asserted conditions for the case that execution goes on after an assert.
    // Deleting a null pointer does nothing, so one missing factory needs no special case.
    if (m_pSingleton || !pWidgetFactory || !pVisitorFactory) {
        delete pWidgetFactory;
        delete pVisitorFactory;
        return;
    }
    m_pSingleton = new MNU_CFactory(pWidgetFactory, pVisitorFactory);
}

MNU_CFactory* MNU_CFactory::GetInstance() {
    MNU_ASSERT_TEXT(m_pSingleton != nullptr, "m_pSingleton != NULL", kFile);
    return m_pSingleton;
}

void MNU_CFactory::Destroy() {
    MNU_ASSERT_TEXT(m_pSingleton != nullptr, "m_pSingleton != NULL", kFile);
    delete m_pSingleton;
    // Cleared so that a later Create can install a new instance.
    m_pSingleton = nullptr;
}

MNU_CArea* MNU_CFactory::CreateTag(int eTagType) {
    switch (eTagType) {
        case MNU_TAG_PAGE: return new MNU_CPage;
        case MNU_TAG_AREA: return new MNU_CArea;
        case MNU_TAG_BUTTON: return new MNU_CButton;
        case MNU_TAG_CHECKBOX: return new MNU_CCheckBox;
        case MNU_TAG_CURSOR: return new MNU_CCursor;
        default: MNU_ASSERT_TEXT(false, "false", kFile); return nullptr;
    }
}

MNU_CWidget* MNU_CFactory::CreateWidget(int eWidgetType) {
    switch (eWidgetType) {
        case MNU_WT_AREAINST: return new MNU_CAreaInstance;
        case MNU_WT_BUTTONINST: return new MNU_CButtonInstance;
        case MNU_WT_CHECKBOXINST: return new MNU_CCheckBoxInstance;
        case MNU_WT_RADIOBUTTONINST: return new MNU_CRadioButtonInstance;
        case MNU_WT_IMAGE: return m_pWidgetFactory->CreateImage();
        case MNU_WT_TEXT: return m_pWidgetFactory->CreateText();
        case MNU_WT_EDITBOX: return new MNU_CEditBox;
        case MNU_WT_LIST: return new MNU_CList(true, true, false, false);
        case MNU_WT_PLACEHOLDER: return m_pWidgetFactory->CreatePlaceholder();
        case MNU_WT_SLIDER: return new MNU_CSlider;
        default: return Unsupported();
    }
}

MNU_CElement* MNU_CFactory::CreateElement(int eWidgetType) {
    // Tested before any widget is made, so a refused type allocates nothing. The range test relies
    // on the slider having the highest type value.
    if (eWidgetType < 0 || eWidgetType > MNU_WT_SLIDER || eWidgetType == MNU_WT_MOVIE) {
        Unsupported();
        return nullptr;
    }
    MNU_CWidget* widget = CreateWidget(eWidgetType);
    // Also catches an installed factory that returns no widget.
    if (!widget) return nullptr;
    // Widgets that take focus need an element with focus flags, check boxes and radio buttons one
    // with a checked state as well; the rest get a plain element.
    switch (eWidgetType) {
        case MNU_WT_BUTTONINST:
        case MNU_WT_EDITBOX:
        case MNU_WT_LIST:
        case MNU_WT_SLIDER: return new MNU_CFocusable(widget);
        case MNU_WT_CHECKBOXINST: return new MNU_CCheckable(widget);
        case MNU_WT_RADIOBUTTONINST: return new MNU_CRadioButton(widget);
        default: return new MNU_CElement(widget);
    }
}

// Images, texts and placeholders carry a rectangle, so their keys can resize them. The other kinds
// carry only a position and can be moved but not resized.
MNU_CElementData* MNU_CFactory::CreateElementData(int eWidgetType) {
    switch (eWidgetType) {
        case MNU_WT_IMAGE: return new MNU_CImageData;
        case MNU_WT_TEXT: return new MNU_CTextData;
        case MNU_WT_PLACEHOLDER: return new MNU_CRectData;
        case MNU_WT_AREAINST:
        case MNU_WT_BUTTONINST:
        case MNU_WT_CHECKBOXINST:
        case MNU_WT_RADIOBUTTONINST:
        case MNU_WT_EDITBOX:
        case MNU_WT_LIST:
        case MNU_WT_SLIDER: return new MNU_CPositionData;
        default: Unsupported(); return nullptr;
    }
}

MNU_CKeyframe* MNU_CFactory::CreateKeyframe(int eWidgetType) {
    MNU_CElementData* data = CreateElementData(eWidgetType);
    // MNU_CElement::SetTime dereferences a key's data without a test, so a keyframe without data
    // must not be created.
    return data ? new MNU_CKeyframe(data) : nullptr;
}

// A new action still needs its link filled in: Execute does nothing while the link has no target.
MNU_CFrameAction* MNU_CFactory::CreateAction(int eFrameAction) {
    switch (eFrameAction) {
        case MNU_FA_GOTOFRAME: return new MNU_CGotoFrameAction;
        case MNU_FA_STOP: return new MNU_CStopAction;
        case MNU_FA_CONTINUE: return new MNU_CContinueAction;
        default: MNU_ASSERT_TEXT(false, "false", kFile); return nullptr;
    }
}

MNU_CMaterial* MNU_CFactory::CreateMaterial() { return m_pWidgetFactory->CreateMaterial(); }

MNU_CLoadVisitor* MNU_CFactory::CreateLoadVisitor(MNU_CPackage* pPackage, const char* root_path,
                                                  const std::list<MNU_CPackage*>& loaded) {
    return m_pVisitorFactory->CreateLoadVisitor(pPackage, root_path, loaded);
}
