#pragma once
// Elements (a named widget posed by keyframes over its tag's timeline),
// keyframes and the frame actions that run when playback reaches a key.

#include <cstdint>
#include <memory>
#include <vector>

#include "Menus/Common/MNU_Widget.h"

class MNU_CElement;

// Draw hooks the front end attaches to elements.
class MNU_CElementHandler {
public:
    virtual ~MNU_CElementHandler() = default;
    virtual bool OnBeforeDraw(MNU_CElement*) { return false; }
    virtual bool OnAfterDraw(MNU_CElement*) { return false; }
    bool m_bEnabled = true;
};

class MNU_CFrameAction : public MNU_CObject {
public:
    virtual void Execute() = 0;
    virtual int GetType() const = 0;
    MNU_CAreaLink m_Link;
};

class MNU_CGotoFrameAction : public MNU_CFrameAction {
public:
    // Jumps landing on keys whose actions jump again nest; a chain deeper
    // than this (a cycle in the data) stops.
    static constexpr int MAX_NESTED_JUMPS = 64;
    static constexpr int MAX_CHAIN_JUMPS = 1024;
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitGotoFrame(this); }
    void Execute() override;
    int GetType() const override { return MNU_FA_GOTOFRAME; }
    int32_t m_FrameIdx = 0;
};

class MNU_CStopAction : public MNU_CFrameAction {
public:
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitStop(this); }
    void Execute() override;
    int GetType() const override { return MNU_FA_STOP; }
};

class MNU_CContinueAction : public MNU_CFrameAction {
public:
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitContinue(this); }
    void Execute() override;
    int GetType() const override { return MNU_FA_CONTINUE; }
};

class MNU_CKeyframe : public MNU_CObject {
public:
    explicit MNU_CKeyframe(MNU_CElementData* pData) : m_pData(pData) {}
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitKeyframe(this); }
    int32_t GetFrameIdx() const { return m_FrameIdx; }
    void SetFrameIdx(int32_t i) { m_FrameIdx = i; }
    MNU_CElementData* GetData() const { return m_pData.get(); }

    std::vector<std::unique_ptr<MNU_CFrameAction>> m_Actions;
    int32_t m_FrameIdx = 0;
    std::unique_ptr<MNU_CElementData> m_pData;
    int32_t m_eInterpolation = 0;
};

class MNU_CElement : public MNU_CObject {
public:
    explicit MNU_CElement(MNU_CWidget* pWidget) : m_pWidget(pWidget) {}
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitElement(this); }

    void SetName(const char* name) { MNU_CopyName(m_szName, sizeof m_szName, name); }
    const char* GetName() const { return m_szName; }
    MNU_CWidget* GetWidget() const { return m_pWidget.get(); }

    void SetTime(float t, int32_t frame_ms, bool run_actions);
    int32_t FindKeyframe(float t, int32_t frame_ms) const;
    // Inserts in frame order; a frame number already present is refused.
    bool AddKeyframe(MNU_CKeyframe* pKeyframe);
    void AddHandler(MNU_CElementHandler* pHandler);
    void Draw();

    bool m_bVisible = true;
    int32_t m_iCurrentFrame = 0;
    std::vector<std::unique_ptr<MNU_CKeyframe>> m_Keyframes;
    std::vector<MNU_CElementHandler*> m_Handlers;

private:
    char m_szName[32] = {};
    std::unique_ptr<MNU_CWidget> m_pWidget;
};
