/*
 * Owns the elements that one shared time poses, and deletes them with itself. The time moves
 * through Update while the area plays, or through a direct SetTime; visibility gates drawing
 * alone, so a hidden area still advances. The cursor reuses all this and only shifts where the
 * elements are drawn.
 */
#pragma once
// Tags: a named timeline of elements played at its own frame rate. Pages,
// button and check-box templates and cursors are tags.

#include <cstdint>
#include <memory>
#include <vector>

#include "Menus/Common/MNU_Element.h"

class MNU_CArea : public MNU_CObject {
public:
    ~MNU_CArea() override;
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitArea(this); }
    virtual void Update(float frame_time);
    virtual void Draw();
    virtual int GetTagType() const { return MNU_TAG_AREA; }

    void SetName(const char* name) { MNU_CopyName(m_szName, sizeof m_szName, name); }
    const char* GetName() const { return m_szName; }
    const std::vector<MNU_CElement*>& GetElements() const { return m_Elements; }
    // Ownership passes to the area, so the element must come from new and be added once.
    void AddElement(MNU_CElement* pElement) { m_Elements.push_back(pElement); }

    void SetTime(float t, bool run_actions);
    void GetBounds(MNU_SRect& rect) const;
    void SetVisible(bool visible, bool also_elements);

    float m_fTime = 0.0f;
    // Milliseconds per frame, while m_fTime is in seconds: at 100, frame 20 lies at 2 s.
    int32_t m_FrameMs = 100;
    bool m_bPlaying = false;
    bool m_bVisible = true;

protected:
    void DrawElements();

private:
    char m_szName[32] = {};
    std::vector<MNU_CElement*> m_Elements;  // owned
};

class MNU_CCursor : public MNU_CArea {
public:
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitCursor(this); }
    int GetTagType() const override { return MNU_TAG_CURSOR; }
    void Draw() override;
    void SetHotSpot(int16_t x, int16_t y) {
        // Negated so that the hot spot lands on the drawing position: (4, 6) is stored as (-4,
        // -6).
        m_OffsetX = static_cast<int16_t>(-x);
        m_OffsetY = static_cast<int16_t>(-y);
    }
    int16_t m_OffsetX = 0, m_OffsetY = 0;
};
