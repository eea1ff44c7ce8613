/*
 * Carries a visit from a package to its tags and on to their elements, and passes each specialised
 * visit up to its base class's visit. The chains end in VisitArea, VisitElement or
 * VisitAreaInstance; the last two do nothing until a derived visitor overrides them.
 */
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_WidgetVisitor.h"

#include "Menus/Common/MNU_Factory.h"
#include "Menus/Common/MNU_Package.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_WidgetVisitor.cpp";
}

void MNU_CWidgetVisitor::VisitPackage(MNU_CPackage* pPackage) {
    MNU_ASSERT(pPackage, kFile);
    if (!pPackage) return;
    // Set before the walk so that overridden visits can read the package they are in.
    m_pPackage = pPackage;
    for (MNU_CArea* tag : pPackage->GetTags()) tag->Accept(this);
}

void MNU_CWidgetVisitor::VisitArea(MNU_CArea* pArea) {
    MNU_ASSERT(pArea, kFile);
    if (!pArea) return;
    for (MNU_CElement* e : pArea->GetElements()) e->Accept(this);
}

void MNU_CWidgetVisitor::VisitPage(MNU_CPage* p) { VisitArea(p); }
void MNU_CWidgetVisitor::VisitButton(MNU_CButton* p) { VisitArea(p); }
// These calls are virtual, so a check box also reaches overrides of VisitButton and VisitArea; an
// override that does not forward stops the chain there.
void MNU_CWidgetVisitor::VisitCheckBox(MNU_CCheckBox* p) { VisitButton(p); }
void MNU_CWidgetVisitor::VisitCursor(MNU_CCursor* p) { VisitArea(p); }
void MNU_CWidgetVisitor::VisitFocusable(MNU_CFocusable* p) { VisitElement(p); }
void MNU_CWidgetVisitor::VisitCheckable(MNU_CCheckable* p) { VisitFocusable(p); }
void MNU_CWidgetVisitor::VisitRadioButton(MNU_CRadioButton* p) { VisitCheckable(p); }
void MNU_CWidgetVisitor::VisitButtonInstance(MNU_CButtonInstance* p) { VisitAreaInstance(p); }
void MNU_CWidgetVisitor::VisitCheckBoxInstance(MNU_CCheckBoxInstance* p) { VisitButtonInstance(p); }
void MNU_CWidgetVisitor::VisitRadioButtonInstance(MNU_CRadioButtonInstance* p) { VisitCheckBoxInstance(p); }
