/*
 * Keeps a fixed array of placements plus the two draw overrides, all static and so shared by every
 * widget. Apply adds just the top entry, not the ones below, so an entry must already include any
 * outer offset that should count.
 */
#include "Menus/Common/MNU_DisplayStack.h"

#include "Menus/Common/MNU_Assert.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_DisplayStack.cpp";
}

int MNU_CDisplayStack::m_nStates = 0;
MNU_CPositionData MNU_CDisplayStack::m_States[MAX_STACK];
const std::u16string* MNU_CDisplayStack::m_pTextOverride = nullptr;
MNU_CMaterial* MNU_CDisplayStack::m_pMaterialOverride = nullptr;

void MNU_CDisplayStack::Push(const MNU_CElementData& data) {
    MNU_ASSERT(m_nStates < MAX_STACK, kFile);
    if (m_nStates >= MAX_STACK) return;
    // Rotation and position are copied out, so the pushed data need not outlive the call.
    MNU_CPositionData& entry = m_States[m_nStates++];
    entry.m_fRotation = data.GetRotation();
    data.GetPosition(entry.m_X, entry.m_Y);
}

void MNU_CDisplayStack::Drop() {
    MNU_ASSERT(m_nStates > 0, kFile);
    if (m_nStates > 0) --m_nStates;
}

void MNU_CDisplayStack::Apply(MNU_CElementData& target, const MNU_CElementData& source) {
    target.Copy(source);
    if (m_nStates > 0) target.Add(m_States[m_nStates - 1]);
}
