#pragma once
// The draw-time placement stack that composite widgets push their template
// placements on, and the text and material overrides template elements see.

#include <string>

#include "Menus/Common/MNU_ElementData.h"

class MNU_CMaterial;

class MNU_CDisplayStack {
public:
    static constexpr int MAX_STACK = 10;

    // A push onto a full stack is refused (after the assertion).
    static void Push(const MNU_CElementData& data);
    // A drop on an empty stack does nothing (after the assertion).
    static void Drop();
    // target.Copy(source), then the top entry added when there is one.
    static void Apply(MNU_CElementData& target, const MNU_CElementData& source);

    static int GetCount() { return m_nStates; }
    static const MNU_CPositionData& GetTop() { return m_States[m_nStates > 0 ? m_nStates - 1 : 0]; }
    static void Clear() { m_nStates = 0; }

    // Draw overrides: null when none.
    static const std::u16string* m_pTextOverride;
    static MNU_CMaterial* m_pMaterialOverride;

private:
    static int m_nStates;
    static MNU_CPositionData m_States[MAX_STACK];
};
