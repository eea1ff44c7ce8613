#pragma once
// CHECKBOX templates: the five focus states and their five checked forms.

#include "Menus/Common/MNU_Button.h"

class MNU_CCheckBox : public MNU_CButton {
public:
    MNU_CCheckBox() { m_Timings = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}; }
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitCheckBox(this); }
    int GetTagType() const override { return MNU_TAG_CHECKBOX; }
};
