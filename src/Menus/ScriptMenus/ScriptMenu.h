#pragma once
// Script menus and their items: a set of items with a focus, the open, close,
// suspend and resume transitions timed by fades, and the list and grid kinds.
// The manager's stack holds the open menus; a menu opened over another keeps
// it as its parent and steps it through its own update.

#include <array>
#include <cstdint>
#include <vector>

#include "Menus/ScriptMenus/ScriptMenuParts.h"

class ScriptMenuItem {
public:
    enum State : int32_t {
        kOpen = 0, kResume, kSuspend, kClose, kFocusGained, kFocusLost, kEnabled, kDisabled, kStateCount
    };

    explicit ScriptMenuItem(uint32_t owner) : m_Owner(owner) {}
    virtual ~ScriptMenuItem() = default;

    void AddAction(ScriptMenuAction* a) { m_Actions.push_back(a); }
    void AddFade(ScriptMenuFade* f, int32_t state);
    void SetVisual(ScriptMenuVisual* v) { m_Visual = v; }
    void SetSecondVisual(ScriptMenuVisual* v) { m_SecondVisual = v; }
    // With the box flag the fades are skipped.
    void Focus(bool box);
    void Unfocus(bool box);
    void SetColour(uint32_t colour);
    void RunActions(ScriptMenu* m);
    void BeginOpen(bool box);
    bool IsOpenDone() const { return !AnyRunning(kOpen); }
    void BeginSuspend(bool box);
    void BeginResume(bool box);
    void BeginClose(bool box);
    bool FinishClose() const { return !AnyRunning(kClose); }
    void UpdateHighlight();
    bool IsHighlighted() const { return m_Visual && m_Visual->m_Highlighted; }

    bool AnyRunning(int32_t state) const;
    void StartFades(int32_t state);
    void CancelFades(int32_t state);

    uint32_t m_Owner;
    std::vector<ScriptMenuAction*> m_Actions;
    std::array<std::vector<ScriptMenuFade*>, kStateCount> m_StateFades;
    int32_t m_Enabled = 1;
    ScriptMenuVisual* m_Visual = nullptr;
    ScriptMenuVisual* m_SecondVisual = nullptr;
};

class ScriptMenu {
public:
    enum Kind : int32_t { kPlain = 0, kGrid = 1, kList = 2 };
    enum State : int32_t { kClosed = 0, kOpening, kActive, kSuspending, kSuspended, kResuming, kClosing };
    enum Transition : int32_t { kOpenFades = 0, kResumeFades, kSuspendFades, kCloseFades, kTransitionCount };

    explicit ScriptMenu(uint32_t owner) : m_Owner(owner) {}
    virtual ~ScriptMenu() = default;

    virtual void Open(int32_t reset_focus, int32_t mode, ScriptMenu* parent);
    void Close(int32_t chain, ScriptMenu* next, int32_t value);
    void SetFocus(ScriptMenuItem* item);
    virtual void Navigate(int32_t) {}
    virtual Kind GetKind() const { return kPlain; }

    void Update() { Update(0); }
    bool IsActive(bool include_suspended) const {
        return m_State == kActive || (include_suspended && m_State == kSuspended);
    }
    bool IsOpen() const { return m_State != kClosed; }
    // Lists other than 0 and 1 take nothing.
    void AddItem(ScriptMenuItem* item, int32_t list, bool is_default);
    void AddAction(ScriptMenuAction* a) { m_Actions.push_back(a); }
    void AddFade(ScriptMenuFade* f, int32_t transition);
    void SelectDefault(uint32_t index);
    void StartFades(int32_t transition);
    bool IsBoxMenu() const { return m_BoxId != 0; }

    std::vector<ScriptMenuAction*> m_Actions;
    std::array<std::vector<ScriptMenuItem*>, 2> m_ItemLists;
    std::array<std::vector<ScriptMenuFade*>, kTransitionCount> m_TransitionFades;
    State m_State = kClosed;
    ScriptMenu* m_Parent = nullptr;
    ScriptMenuItem* m_DefaultItem = nullptr;
    ScriptMenuItem* m_FocusedItem = nullptr;
    ScriptMenu* m_NextMenu = nullptr;
    int32_t m_Chain = 0;
    int32_t m_CloseValue = 1;
    uint16_t m_BoxId = 0;
    uint32_t m_Owner;

protected:
    // Items are dropped from the menu's own records too (list rows, cells).
    virtual void ForgetItem(ScriptMenuItem*) {}
    friend class ScriptMenuManager;

private:
    void Update(int32_t depth);
    void CompleteOpening(bool permission);
    void CompleteClosing(bool permission);
    void Suspend();
    void Resume();
    void ActiveStep();
    bool AnyRunning(int32_t transition) const;
    template <typename F>
    void ForEachItem(F f) const {
        for (const auto& list : m_ItemLists) {
            for (ScriptMenuItem* i : list) f(i);
        }
    }
};

// A fixed set of row items (list 0) showing a window of text entries.
class ScriptListMenu : public ScriptMenu {
public:
    using ScriptMenu::ScriptMenu;

    void Open(int32_t reset_focus, int32_t mode, ScriptMenu* parent) override;
    void Navigate(int32_t direction) override;
    Kind GetKind() const override { return kList; }

    void AddEntry(const char* text);
    void RemoveEntry(const char* text);
    void Clear();
    void RefreshRows();
    int32_t GetCount() const { return static_cast<int32_t>(m_Entries.size()); }
    int32_t GetSelectedIndex() const { return m_SelectedIndex; }
    int32_t GetTopIndex() const { return m_SelectedIndex - m_FocusRow; }
    // The selected entry's text, in engine memory; null when none.
    const char* GetSelectedText() const;

    int32_t m_SelectedIndex = 0;
    int32_t m_FocusRow = 0;
    // The selected entry; the entry count for the list's end.
    size_t m_Cursor = 0;
    ScriptMenuItem* m_FocusRowItem = nullptr;

protected:
    void ForgetItem(ScriptMenuItem* item) override;

private:
    // A copy in engine memory, so that scripts can be handed its address.
    class Entry {
    public:
        explicit Entry(const char* s);
        Entry(Entry&& o) noexcept;
        Entry& operator=(Entry&& o) noexcept;
        ~Entry();
        const char* c_str() const { return m_p; }

    private:
        char* m_p;
    };
    void SelectFirst();
    std::vector<Entry> m_Entries;
};

// Items in cells, moved between by direction.
class ScriptGridMenu : public ScriptMenu {
public:
    // Sizes below 0 count as 0.
    ScriptGridMenu(uint32_t owner, int32_t rows, int32_t columns);

    void Open(int32_t reset_focus, int32_t mode, ScriptMenu* parent) override;
    void Navigate(int32_t direction) override;
    Kind GetKind() const override { return kGrid; }

    // Adds the item to list 0, then to cell (x, y): column x, row y. A cell
    // outside the grid is not stored.
    void SetCell(ScriptMenuItem* item, bool is_default, int32_t x, int32_t y);
    ScriptMenuItem* GetCell(int32_t x, int32_t y) const;

    std::vector<ScriptMenuItem*> m_Cells;
    int32_t m_Rows, m_Columns;
    int32_t m_GridRow = 0, m_GridColumn = 0;

protected:
    void ForgetItem(ScriptMenuItem* item) override;
};
