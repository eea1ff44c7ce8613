/*
 * Lets an operation over menu objects live outside their classes. A concrete object's Accept calls
 * the visit for its own class, so the visitor learns the type without casts. The empty visits let
 * a derived visitor override just what it handles; walking into tags and elements is left to that
 * derived class.
 */
#pragma once
// The base of every visitor of menu objects: one visit per class, each doing
// nothing by default.

class MNU_CPackage;
// Names are enough because the visits take pointers. The widget header calls these visits from its
// inline Accept bodies, so including it here would make a cycle.
class MNU_CText;
class MNU_CImage;
class MNU_CList;
class MNU_CEditBox;
class MNU_CPlaceholder;
class MNU_CSlider;
class MNU_CAreaInstance;
class MNU_CButtonInstance;
class MNU_CCheckBoxInstance;
class MNU_CRadioButtonInstance;
class MNU_CArea;
class MNU_CPage;
class MNU_CButton;
class MNU_CCheckBox;
class MNU_CCursor;
class MNU_CElement;
class MNU_CKeyframe;
class MNU_CElementData;
class MNU_CRectData;
class MNU_CPositionData;
class MNU_CTextData;
class MNU_CImageData;
class MNU_CFocusable;
class MNU_CCheckable;
class MNU_CRadioButton;
class MNU_CAreaLink;
class MNU_CMaterial;
class MNU_CGotoFrameAction;
class MNU_CContinueAction;
class MNU_CStopAction;
class FNT_CFont;
class FNT_CExternalFont;

// A default visit does not fall back to the base class's visit: with VisitAreaInstance alone
// overridden, a button instance, whose Accept calls VisitButtonInstance, goes unnoticed.
class MNU_CVisitor {
public:
    virtual ~MNU_CVisitor() = default;
    virtual void VisitPackage(MNU_CPackage*) {}
    virtual void VisitText(MNU_CText*) {}
    virtual void VisitImage(MNU_CImage*) {}
    virtual void VisitList(MNU_CList*) {}
    virtual void VisitEditBox(MNU_CEditBox*) {}
    virtual void VisitPlaceholder(MNU_CPlaceholder*) {}
    virtual void VisitSlider(MNU_CSlider*) {}
    virtual void VisitAreaInstance(MNU_CAreaInstance*) {}
    virtual void VisitButtonInstance(MNU_CButtonInstance*) {}
    virtual void VisitCheckBoxInstance(MNU_CCheckBoxInstance*) {}
    virtual void VisitRadioButtonInstance(MNU_CRadioButtonInstance*) {}
    virtual void VisitArea(MNU_CArea*) {}
    virtual void VisitPage(MNU_CPage*) {}
    virtual void VisitButton(MNU_CButton*) {}
    virtual void VisitCheckBox(MNU_CCheckBox*) {}
    virtual void VisitCursor(MNU_CCursor*) {}
    virtual void VisitElement(MNU_CElement*) {}
    virtual void VisitKeyframe(MNU_CKeyframe*) {}
    virtual void VisitElementData(MNU_CElementData*) {}
    virtual void VisitRectData(MNU_CRectData*) {}
    virtual void VisitPositionData(MNU_CPositionData*) {}
    virtual void VisitTextData(MNU_CTextData*) {}
    virtual void VisitImageData(MNU_CImageData*) {}
    virtual void VisitFocusable(MNU_CFocusable*) {}
    virtual void VisitCheckable(MNU_CCheckable*) {}
    virtual void VisitRadioButton(MNU_CRadioButton*) {}
    // MNU_CAreaLink has no Accept, so the code that reaches a link must make this call itself.
    virtual void VisitLink(MNU_CAreaLink*) {}
    virtual void VisitMaterial(MNU_CMaterial*) {}
    virtual void VisitGotoFrame(MNU_CGotoFrameAction*) {}
    virtual void VisitContinue(MNU_CContinueAction*) {}
    virtual void VisitStop(MNU_CStopAction*) {}
    virtual void VisitFont(FNT_CFont*) {}
    virtual void VisitPixmapFont(FNT_CFont*) {}
    virtual void VisitExternalFont(FNT_CExternalFont*) {}
};

// The root of the library's tags, elements, widgets, element data,
// materials and frame actions.
class MNU_CObject {
public:
    virtual ~MNU_CObject() = default;
    // A class that inherits a concrete base's Accept is reported as that base, so a class with its
    // own visit needs its own override.
    virtual void Accept(MNU_CVisitor* pVisitor) = 0;
};
