/*
 * Poses an element for a moment of its tag's timeline: the time selects a keyframe, the keyframe's
 * data is copied or blended into the widget's data, and a newly reached key runs its actions. A
 * goto action sets the time of its target area, which may pose elements and run further actions,
 * so the calls can nest. The counters at the top of the file are shared by all elements and keep
 * that nesting finite.
 */
#include "Menus/Common/MNU_Element.h"

#include <algorithm>

#include "Menus/Common/MNU_Area.h"
#include "Menus/Common/MNU_Assert.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_Element.cpp";
int g_jump_depth = 0;
int g_jumps_left = 0;
int g_action_depth = 0;  // action lists running, nested
}  // namespace

void MNU_CGotoFrameAction::Execute() {
    MNU_CArea* target = m_Link.m_pTarget;
    if (!target) return;
    // A chain of jumps started by one pose is bounded in depth and, since a
    // key may hold several jumps, in its total count too.
    if (g_jump_depth == 0 && g_action_depth == 0) g_jumps_left = MAX_CHAIN_JUMPS;
    if (g_jump_depth >= MAX_NESTED_JUMPS || g_jumps_left <= 0) return;
    --g_jumps_left;
    // Depth counts the jumps now on the call stack and is given back afterwards. The total is not
    // given back, so jumps made one after another use it up too.
    ++g_jump_depth;
    // Frame index to seconds: frame 25 at 40 ms per frame gives 40 * 25 * 0.001 = 1.0.
    target->SetTime(static_cast<float>(target->m_FrameMs * static_cast<double>(m_FrameIdx) * 0.001), true);
    --g_jump_depth;
}

void MNU_CStopAction::Execute() {
    if (m_Link.m_pTarget) m_Link.m_pTarget->m_bPlaying = false;
}

void MNU_CContinueAction::Execute() {
    if (m_Link.m_pTarget) m_Link.m_pTarget->m_bPlaying = true;
}

int32_t MNU_CElement::FindKeyframe(float t, int32_t frame_ms) const {
    int32_t index = 0;
    for (const auto& key : m_Keyframes) {
        float key_time = static_cast<float>(static_cast<int64_t>(frame_ms) * key->GetFrameIdx()) / 1000.0f;
        if (key_time > t) return index - 1;
        ++index;
    }
    return index - 1;
}

void MNU_CElement::SetTime(float t, int32_t frame_ms, bool run_actions) {
    const int32_t previous = m_iCurrentFrame;
    m_iCurrentFrame = FindKeyframe(t, frame_ms);
    // Before the first key there is no pose: the widget's data stays as it was, and Draw skips the
    // element on the same value.
    if (m_iCurrentFrame == -1) return;
    const bool inside = static_cast<size_t>(m_iCurrentFrame) < m_Keyframes.size();
    MNU_ASSERT_TEXT(inside, "m_iCurrentFrame < m_Keyframes.size()", kFile);
    if (!inside) return;
    const MNU_CKeyframe* current = m_Keyframes[static_cast<size_t>(m_iCurrentFrame)].get();
    const MNU_CKeyframe* next = static_cast<size_t>(m_iCurrentFrame) + 1 < m_Keyframes.size()
                                    ? m_Keyframes[static_cast<size_t>(m_iCurrentFrame) + 1].get()
                                    : nullptr;
    MNU_CElementData* data = m_pWidget ? m_pWidget->GetData() : nullptr;
    if (data) {
        // The curve is taken from the key being approached. With 0 there, or after the last key,
        // the current key's pose is held.
        if (next && next->m_eInterpolation != 0) {
            float t0 = static_cast<float>(frame_ms * current->GetFrameIdx()) * 0.001f;
            float t1 = static_cast<float>(frame_ms * next->GetFrameIdx()) * 0.001f;
            MNU_SInterpolation record;
            record.fDuration = t1 - t0;
            record.fElapsed = t - t0;
            record.eInterpolation = next->m_eInterpolation;
            record.pFrom = current->GetData();
            record.pTo = next->GetData();
            data->Interpolate(record);
        } else {
            data->Copy(*current->GetData());
        }
    }
    if (m_iCurrentFrame != previous && run_actions) {
        // An action may move this element's own tag: the key is read again
        // after each one and the next action taken at the following place.
        if (g_action_depth == 0) g_jumps_left = MNU_CGotoFrameAction::MAX_CHAIN_JUMPS;
        // While this is above zero, a goto in the list cannot refill the jump budget, so one
        // budget covers the whole list.
        ++g_action_depth;
        for (size_t i = 0;; ++i) {
            if (m_iCurrentFrame < 0 || static_cast<size_t>(m_iCurrentFrame) >= m_Keyframes.size()) break;
            auto& actions = m_Keyframes[static_cast<size_t>(m_iCurrentFrame)]->m_Actions;
            if (i >= actions.size()) break;
            actions[i]->Execute();
        }
        --g_action_depth;
    }
    if (m_pWidget) m_pWidget->Update(t);
}

// Takes the keyframe over in both outcomes: a duplicate is deleted here, so the caller must not
// touch the pointer after false.
bool MNU_CElement::AddKeyframe(MNU_CKeyframe* pKeyframe) {
    auto it = m_Keyframes.begin();
    for (; it != m_Keyframes.end(); ++it) {
        if ((*it)->GetFrameIdx() == pKeyframe->GetFrameIdx()) {
            MNU_ASSERT_TEXT(false, "(*it)->GetFrameIdx() != pKeyframe->GetFrameIdx()", kFile);
            delete pKeyframe;
            return false;
        }
        if ((*it)->GetFrameIdx() > pKeyframe->GetFrameIdx()) break;
    }
    m_Keyframes.emplace(it, pKeyframe);
    return true;
}

void MNU_CElement::AddHandler(MNU_CElementHandler* pHandler) {
    MNU_ASSERT(pHandler, kFile);
    if (pHandler) m_Handlers.push_back(pHandler);
}

// Handlers are asked newest first. A true result only keeps the older handlers from being asked;
// the widget is drawn either way.
void MNU_CElement::Draw() {
    if (!m_bVisible || m_iCurrentFrame == -1 || !m_pWidget) return;
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it) {
        if ((*it)->m_bEnabled && (*it)->OnBeforeDraw(this)) break;
    }
    m_pWidget->Draw();
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it) {
        if ((*it)->m_bEnabled && (*it)->OnAfterDraw(this)) break;
    }
}
