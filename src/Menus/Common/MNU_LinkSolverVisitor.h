#pragma once
// Turns every link of a freshly built package into pointers to tags of that
// package or of packages loaded before it, then drops the names.

#include <cstdint>
#include <list>

#include "Menus/Common/MNU_WidgetVisitor.h"

class MNU_CLinkSolverVisitor : public MNU_CWidgetVisitor {
public:
    explicit MNU_CLinkSolverVisitor(const std::list<MNU_CPackage*>& loaded) : m_pLoaded(&loaded) {}

    void VisitElement(MNU_CElement* pElement) override;
    void VisitKeyframe(MNU_CKeyframe* pKeyframe) override;
    void VisitAreaInstance(MNU_CAreaInstance* p) override;
    void VisitList(MNU_CList* p) override;
    void VisitEditBox(MNU_CEditBox* p) override;
    void VisitSlider(MNU_CSlider* p) override;
    void VisitGotoFrame(MNU_CGotoFrameAction* p) override;
    void VisitContinue(MNU_CContinueAction* p) override;
    void VisitStop(MNU_CStopAction* p) override;

    int32_t GetUnresolvedCount() const { return m_nUnresolved; }

protected:
    // One link; false when it names a tag that was not found.
    virtual bool Resolve(MNU_CAreaLink* pAreaLink);
    bool m_bHideCursorAreas = true;

private:
    int32_t m_nUnresolved = 0;
    const std::list<MNU_CPackage*>* m_pLoaded;
};

// Walks a package like the solver and clears every link whose target lies
// in the package about to be destroyed, so that nothing keeps a dangling
// target.
class MNU_CLinkClearVisitor : public MNU_CLinkSolverVisitor {
public:
    explicit MNU_CLinkClearVisitor(const MNU_CPackage* pDoomed) : MNU_CLinkSolverVisitor(s_None), m_pDoomed(pDoomed) {
        m_bHideCursorAreas = false;
    }
    int32_t GetClearedCount() const { return m_nCleared; }

protected:
    bool Resolve(MNU_CAreaLink* pAreaLink) override;

private:
    static inline const std::list<MNU_CPackage*> s_None{};
    const MNU_CPackage* m_pDoomed;
    int32_t m_nCleared = 0;
};
