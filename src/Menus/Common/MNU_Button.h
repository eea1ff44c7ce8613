#pragma once
// BUTTON templates: one look per focus state on the tag's timeline.

#include <cstdint>
#include <vector>

#include "Menus/Common/MNU_Area.h"

class MNU_CButton : public MNU_CArea {
public:
    MNU_CButton() : m_Timings{0, 10, 20, 30, 40} {}
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitButton(this); }
    int GetTagType() const override { return MNU_TAG_BUTTON; }
    // Poses the template at the frame of a state; an index outside the
    // timings is refused after the assertion.
    void PlayState(int iStateIndex, bool run_actions);

    std::vector<int32_t> m_Timings;
};

// Whether a tag is a BUTTON or CHECKBOX template.
inline MNU_CButton* MNU_AsButton(MNU_CArea* pArea) {
    if (!pArea) return nullptr;
    const int type = pArea->GetTagType();
    return type == MNU_TAG_BUTTON || type == MNU_TAG_CHECKBOX ? static_cast<MNU_CButton*>(pArea) : nullptr;
}
