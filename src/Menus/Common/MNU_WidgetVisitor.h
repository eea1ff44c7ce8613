#pragma once
// A visitor that walks a whole package: tags in order, their elements in
// order, each class also visited as its base.

#include "Menus/Common/MNU_Visitor.h"

class MNU_CWidgetVisitor : public MNU_CVisitor {
public:
    void VisitPackage(MNU_CPackage* pPackage) override;
    void VisitArea(MNU_CArea* pArea) override;
    void VisitPage(MNU_CPage* p) override;
    void VisitButton(MNU_CButton* p) override;
    void VisitCheckBox(MNU_CCheckBox* p) override;
    void VisitCursor(MNU_CCursor* p) override;
    void VisitFocusable(MNU_CFocusable* p) override;
    void VisitCheckable(MNU_CCheckable* p) override;
    void VisitRadioButton(MNU_CRadioButton* p) override;
    void VisitButtonInstance(MNU_CButtonInstance* p) override;
    void VisitCheckBoxInstance(MNU_CCheckBoxInstance* p) override;
    void VisitRadioButtonInstance(MNU_CRadioButtonInstance* p) override;

protected:
    MNU_CPackage* m_pPackage = nullptr;
};
