#pragma once
// The open pages: which are visible, their per-frame update and drawing, and
// the routing of keys and the pointer to the top page.

#include <cstdint>
#include <vector>

#include "Menus/Common/MNU_Page.h"

class MNU_CPageStack {
public:
    struct Entry {
        MNU_CPage* m_pPage;
        bool m_bReplace;
    };

    // A page pushed with `replace` (or onto an empty stack) starts a new
    // visible group; otherwise it opens over the current group.
    void Push(MNU_CPage* pPage, bool replace);
    // The top page, or with `whole_group` every page down to and including
    // the first of the visible group.
    void RemoveTopPage(bool whole_group);
    MNU_CPage* GetPage(bool group_base) const;
    int32_t GetPageCount() const { return m_nCount; }

    void Update(float frame_time);
    void Draw();

    void OnKeyDown(const MNU_tdst_KeyEvent& event);
    void OnKeyUp(const MNU_tdst_KeyEvent& event);
    void OnPointerDown(const MNU_tdst_PointerEvent& event);
    void OnPointerUp(const MNU_tdst_PointerEvent& event);
    void OnDoubleClick(const MNU_tdst_PointerEvent& event);
    void OnPointerMove(const MNU_tdst_PointerEvent& event);
    void SetPointerPos(int16_t x, int16_t y);
    void GetPointerPos(int16_t& x, int16_t& y) const { x = m_PointerX, y = m_PointerY; }

    // Frees the entries without notifying any page.
    void Clear();

    std::vector<Entry> m_Entries;
    int32_t m_nCount = 0;
    int32_t m_iVisibleBase = 0;
    bool m_bActive = true;
    bool m_bAnimate = true;
    int16_t m_PointerX = 0, m_PointerY = 0;

private:
    MNU_CPage* Top() const { return m_Entries.empty() ? nullptr : m_Entries.back().m_pPage; }
    void RefreshHover();
};
