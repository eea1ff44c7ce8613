/*
 * Holds the input side of a menu element: a byte of state flags, four neighbours kept both as
 * names and as pointers, and a list of handlers. Key and pointer events reach the handlers through
 * Dispatch, which ends at the first true answer. Check boxes and radio buttons build on this by
 * overriding activation and adding a checked setter, and each class's Accept hands a visitor the
 * element under its own kind.
 */
#pragma once
// Elements that take input: five display states, the focus handlers the
// front end attaches, and four neighbours for keyboard navigation. Check
// boxes and radio buttons add a checked state.

#include <cstdint>
#include <vector>

#include "Menus/Common/MNU_Element.h"

// The defaults answer false, which lets Dispatch go on to the next older handler, so a handler
// overrides just the events it wants to take.
class MNU_CFocusHandler {
public:
    virtual ~MNU_CFocusHandler() = default;
    virtual bool OnFocusGained(MNU_CElement*) { return false; }
    virtual bool OnFocusLost(MNU_CElement*) { return false; }
    virtual bool OnActivated(MNU_CElement*) { return false; }
    virtual bool OnCancelled(MNU_CElement*) { return false; }
    virtual bool OnKeyDown(MNU_CElement*, const MNU_tdst_KeyEvent&) { return false; }
    virtual bool OnKeyUp(MNU_CElement*, const MNU_tdst_KeyEvent&) { return false; }
    virtual bool OnPointerDown(MNU_CElement*, const MNU_tdst_PointerEvent&) { return false; }
    virtual bool OnPointerUp(MNU_CElement*, const MNU_tdst_PointerEvent&) { return false; }
    virtual bool OnDoubleClick(MNU_CElement*, const MNU_tdst_PointerEvent&) { return false; }
    virtual bool OnPointerMove(MNU_CElement*, const MNU_tdst_PointerEvent&) { return false; }
    virtual bool OnPointerEnter(MNU_CElement*) { return false; }
    virtual bool OnPointerLeave(MNU_CElement*) { return false; }
    // While this is false Dispatch passes the handler over, but it keeps its place in the chain.
    bool m_bEnabled = true;
};

enum MNU_eFocusState { MNU_FS_ENABLED, MNU_FS_PRESSED, MNU_FS_DISABLED, MNU_FS_SELECTED, MNU_FS_OVER };
// Each value is its MNU_eFocusState counterpart plus 5: MNU_FS_DISABLED is 2 and
// MNU_CS_CHKDISABLED is 7. The loader lists its timing names in this same order, so a change of
// order here has to be made there too.
enum MNU_eCheckState {
    MNU_CS_CHKENABLED = 5,
    MNU_CS_CHKPRESSED,
    MNU_CS_CHKDISABLED,
    MNU_CS_CHKSELECTED,
    MNU_CS_CHKOVER
};

class MNU_CFocusable : public MNU_CElement {
public:
    static constexpr int NB_STATES = 5;
    // One bit each, so that conditions combine: an enabled element that has the focus holds 0x02 |
    // 0x08 = 0x0A.
    enum : uint8_t { F_DEFAULT = 0x01, F_ENABLED = 0x02, F_PRESSED = 0x04, F_FOCUSED = 0x08, F_OVER = 0x10 };

    using MNU_CElement::MNU_CElement;
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitFocusable(this); }

    virtual int GetState() const;
    virtual void SetFocus();
    virtual void KillFocus();
    virtual void Activate();
    virtual void Cancel();

    void SetEnabled(bool on);
    void SetPressed(bool on);
    void SetSelected(bool on);
    void SetOver(bool on);
    bool IsEnabled() const { return (m_Flags & F_ENABLED) != 0; }
    bool IsPressed() const { return (m_Flags & F_PRESSED) != 0; }
    bool HasFocus() const { return (m_Flags & F_FOCUSED) != 0; }
    bool IsOver() const { return (m_Flags & F_OVER) != 0; }
    bool IsDefault() const { return (m_Flags & F_DEFAULT) != 0; }
    // The bit operations are done in int, hence the cast back to a byte. Clearing the default bit
    // of 0x0B leaves 0x0A.
    void SetDefault(bool on) { m_Flags = static_cast<uint8_t>(on ? m_Flags | F_DEFAULT : m_Flags & ~F_DEFAULT); }

    // The handler chain, newest first, enabled handlers only, up to the
    // first that answers true.
    bool OnKeyDown(const MNU_tdst_KeyEvent& event);
    bool OnKeyUp(const MNU_tdst_KeyEvent& event);
    bool OnPointerDown(const MNU_tdst_PointerEvent& event);
    bool OnPointerUp(const MNU_tdst_PointerEvent& event);
    bool OnDoubleClick(const MNU_tdst_PointerEvent& event);
    bool OnPointerMove(const MNU_tdst_PointerEvent& event);
    bool OnPointerEnter();
    bool OnPointerLeave();

    void AddHandler(MNU_CFocusHandler* pHandler);
    const std::vector<MNU_CFocusHandler*>& GetHandlers() const { return m_FocusHandlers; }

    // Moves the focus along the neighbour links past disabled elements;
    // returns the element that has the focus afterwards.
    MNU_CFocusable* Navigate(int direction);

    // `direction` picks one of four rows without a check, so it must be 0 to 3. The size handed on
    // is that of one row, 32 bytes, and not of the whole array.
    void SetNeighborName(int direction, const char* name) {
        MNU_CopyName(m_szNeighbors[direction], sizeof m_szNeighbors[direction], name);
    }
    const char* GetNeighborName(int direction) const { return m_szNeighbors[direction]; }

    // Null means no neighbour on that side is known.
    MNU_CFocusable* m_Neighbors[4] = {};
    uint8_t m_Flags = F_ENABLED;

protected:
    template <class F>
    bool Dispatch(F&& call) {
        // The vector must not grow during this loop, since a reallocation would invalidate the
        // iterators.
        for (auto it = m_FocusHandlers.rbegin(); it != m_FocusHandlers.rend(); ++it) {
            if ((*it)->m_bEnabled && call(*it)) return true;
        }
        return false;
    }
    void Notify();

private:
    void SetBit(uint8_t bit, bool on);
    char m_szNeighbors[4][32] = {};
    std::vector<MNU_CFocusHandler*> m_FocusHandlers;  // not owned
};

class MNU_CCheckable : public MNU_CFocusable {
public:
    // Hides the base class constant of 5, so the count depends on the static type through which it
    // is named.
    static constexpr int NB_STATES = 10;
    using MNU_CFocusable::MNU_CFocusable;
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitCheckable(this); }
    int GetState() const override;
    void Activate() override;
    virtual void SetChecked(bool on);
    bool IsChecked() const { return m_bChecked; }

    bool m_bChecked = false;
};

class MNU_CRadioButton : public MNU_CCheckable {
public:
    using MNU_CCheckable::MNU_CCheckable;
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitRadioButton(this); }
    void Activate() override;
    // Checking unchecks every radio button reachable through radio-button
    // neighbours first.
    void SetChecked(bool on) override;
};
