/*
 * Walks elements, their widgets, keyframes and actions, and passes each area link found to
 * Resolve. The solver's Resolve looks up the named package and area, stores both pointers and
 * releases the names. The clearing visitor reuses the same walk with its own Resolve, which
 * empties links into one given package.
 */
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_LinkSolverVisitor.h"

#include <cstring>

#include "Menus/Common/MNU_Package.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_LinkSolverVisitor.cpp";
}

void MNU_CLinkSolverVisitor::VisitElement(MNU_CElement* pElement) {
    MNU_ASSERT(pElement, kFile);
    if (!pElement) return;
    // Links sit both in the widget and in the actions of the keyframes, so both are walked.
    if (pElement->GetWidget()) pElement->GetWidget()->Accept(this);
    for (auto& key : pElement->m_Keyframes) key->Accept(this);
}

void MNU_CLinkSolverVisitor::VisitKeyframe(MNU_CKeyframe* pKeyframe) {
    MNU_ASSERT(pKeyframe, kFile);
    if (!pKeyframe) return;
    for (auto& action : pKeyframe->m_Actions) action->Accept(this);
}

void MNU_CLinkSolverVisitor::VisitAreaInstance(MNU_CAreaInstance* p) { Resolve(&p->m_Link); }

void MNU_CLinkSolverVisitor::VisitList(MNU_CList* p) {
    Resolve(&p->m_ItemLink);
    Resolve(&p->m_HeaderLink);
    Resolve(&p->m_FooterLink);
}

void MNU_CLinkSolverVisitor::VisitEditBox(MNU_CEditBox* p) {
    Resolve(&p->m_FieldLink);
    Resolve(&p->m_CursorLink);
    // The edit box shows its cursor area only while it has the focus.
    if (m_bHideCursorAreas && p->m_CursorLink.m_pTarget) p->m_CursorLink.m_pTarget->SetVisible(false, false);
}

void MNU_CLinkSolverVisitor::VisitSlider(MNU_CSlider* p) {
    Resolve(&p->m_HeaderLink);
    Resolve(&p->m_FooterLink);
    Resolve(&p->m_HandleLink);
    Resolve(&p->m_SurfaceLink);
}

void MNU_CLinkSolverVisitor::VisitGotoFrame(MNU_CGotoFrameAction* p) { Resolve(&p->m_Link); }
void MNU_CLinkSolverVisitor::VisitContinue(MNU_CContinueAction* p) { Resolve(&p->m_Link); }
void MNU_CLinkSolverVisitor::VisitStop(MNU_CStopAction* p) { Resolve(&p->m_Link); }

bool MNU_CLinkSolverVisitor::Resolve(MNU_CAreaLink* pAreaLink) {
    MNU_ASSERT_TEXT(pAreaLink && pAreaLink->GetLinkTags(), "pAreaLink && pAreaLink->GetLinkTags()", kFile);
    if (!pAreaLink || !pAreaLink->GetLinkTags()) return false;
    const MNU_CLink& names = *pAreaLink->GetLinkTags();
    MNU_CPackage* package = nullptr;
    // The package being solved is tried first and so wins over a loaded one of the same name.
    if (m_pPackage && names.m_PackageName == m_pPackage->GetName()) {
        package = m_pPackage;
    } else {
        for (MNU_CPackage* p : *m_pLoaded) {
            if (names.m_PackageName == p->GetName()) {
                package = p;
                break;
            }
        }
    }
    MNU_CArea* target = package ? MNU_CUtil::FindPage(package, names.m_AreaName.c_str()) : nullptr;
    pAreaLink->m_pTarget = target;
    pAreaLink->m_pPackage = package;
    // An empty area name counts as resolved: the link simply has no target.
    bool resolved = target != nullptr || names.m_AreaName.empty();
    if (!resolved) ++m_nUnresolved;
    // Must come last, because `names` refers to the tags released here.
    pAreaLink->ReleaseLinkTags();
    return resolved;
}

bool MNU_CLinkClearVisitor::Resolve(MNU_CAreaLink* pAreaLink) {
    if (pAreaLink && pAreaLink->m_pPackage == m_pDoomed) {
        // A link can carry the package without a target, when the area was not found. It is
        // emptied too but not counted.
        if (pAreaLink->m_pTarget) ++m_nCleared;
        pAreaLink->m_pTarget = nullptr;
        pAreaLink->m_pPackage = nullptr;
    }
    return true;
}
