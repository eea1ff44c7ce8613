/*
 * Turns a state index into a time on the template's timeline and poses the elements there.
 */
#include "Menus/Common/MNU_Button.h"

#include "Menus/Common/MNU_Assert.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_Button.cpp";
}

void MNU_CButton::PlayState(int iStateIndex, bool run_actions) {
    const bool inside = iStateIndex >= 0 && static_cast<size_t>(iStateIndex) < m_Timings.size();
    MNU_ASSERT_TEXT(inside, "iStateIndex >= 0 && iStateIndex < m_Timings.size()", kFile);
    if (!inside) return;
    // The timings are frame numbers: state 2 at frame 20 with 100 ms frames gives 100 * 20 * 0.001
    // = 2 s.
    SetTime(static_cast<float>(m_FrameMs * static_cast<double>(m_Timings[static_cast<size_t>(iStateIndex)]) * 0.001),
            run_actions);
}
