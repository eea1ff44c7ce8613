#pragma once
// The script menu manager: the menus, items, actions, conditions, fades and
// visuals that game scripts build, each in its own table and named by slot;
// the stack of open menus, whose top it steps once per frame; the running
// fades and their clock; and six message-box slots, whose boxes the front end
// shows and answers. Main thread only. Nothing of it is saved.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Menus/ScriptMenus/ScriptMenu.h"
#include "PCShell/PCtimer.h"

class ScriptMenuManager {
public:
    static constexpr int32_t kStackSize = 32;
    static constexpr int32_t kBoxTypes = 6;
    static constexpr int32_t kNoBox = 6;
    static constexpr int32_t kModalBox = 4;
    static constexpr uint32_t kBoxShown = 0x08;
    static constexpr uint32_t kModalPending = 0x10;
    // The box's texts by type: message, choices 1-3, frame.
    enum BoxText : int32_t { kMessage = 0, kChoice1, kChoice2, kChoice3, kFrame, kBoxTextCount };

    // Engine start and close; the global pointer is null outside them.
    static void Create();
    static void Destroy();
    static bool Exists();

    // The frame step: true while a menu is open.
    bool Update();
    // Destroys every object of the owner's (0: of every owner).
    void PurgeOwner(uint32_t owner);

    // Factories: each returns the new object's slot.
    int32_t CreateMenu(uint32_t owner);
    int32_t CreateListMenu(uint32_t owner);
    int32_t CreateGridMenu(uint32_t owner, int32_t rows, int32_t columns);
    int32_t CreateItem(uint32_t owner);
    int32_t CreateVisual(uint32_t owner);
    // Kinds other than 0 and 1 make nothing and give -1.
    int32_t CreateFade(uint32_t owner, int32_t kind, int32_t start, int32_t end, float duration, float delay,
                       float end_time);
    int32_t CreateButtonPressedCondition(uint32_t owner, int32_t input_off, int32_t button);
    int32_t CreateButtonReleasedCondition(uint32_t owner, int32_t input_off, int32_t button);
    int32_t CreateStickCondition(uint32_t owner, int32_t input_off, int32_t stick, int32_t direction);
    // Slot arguments that name nothing give -1 and make nothing (-1 for the
    // close action's next menu is none).
    int32_t CreateActionList(uint32_t owner, int32_t action_a, int32_t action_b);
    int32_t CreateFocusAction(uint32_t owner, int32_t item);
    int32_t CreateNavigateAction(uint32_t owner);
    int32_t CreateCloseMenuAction(uint32_t owner, int32_t chain, int32_t next_menu, int32_t value);
    int32_t CreateOpenMenuAction(uint32_t owner, int32_t menu, int32_t reset_focus, int32_t mode);
    int32_t CreateSendMessageAction(uint32_t owner, const AI_Message* message);
    int32_t CreatePlaySoundAction(uint32_t owner, int32_t family, uint32_t sound);
    int32_t CreateSetAnswerAction(uint32_t owner, int32_t answer);

    // Lookups by slot: null for a slot that names nothing.
    ScriptMenu* GetMenu(int32_t slot) const { return At(m_Menus, slot); }
    ScriptMenuItem* GetItem(int32_t slot) const { return At(m_Items, slot); }
    ScriptMenuAction* GetAction(int32_t slot) const { return At(m_Actions, slot); }
    ScriptMenuCondition* GetCondition(int32_t slot) const { return At(m_Conditions, slot); }
    ScriptMenuFade* GetFade(int32_t slot) const { return At(m_Fades, slot); }
    ScriptMenuVisual* GetVisual(int32_t slot) const { return At(m_Visuals, slot); }
    int32_t SlotOf(const ScriptMenuItem* item) const;

    // The stack.
    ScriptMenu* GetTopMenu() const { return m_StackCount ? m_Stack[static_cast<size_t>(m_StackCount - 1)] : nullptr; }
    int32_t GetStackCount() const { return m_StackCount; }
    ScriptMenu* GetStackEntry(int32_t i) const;
    // False when the stack is full (the open is refused).
    bool Push(ScriptMenu* m);
    void PopTop();
    void ClearStack();
    // 0 when the menu has no focused item or names nothing.
    int32_t GetFocusedItemSlot(int32_t menu) const;

    // Message boxes. Types outside 0-5 do nothing (the open gives 0).
    void SetMessageBoxMenu(int32_t type, int32_t menu);
    uint16_t OpenMessageBox(const char* message, int32_t type, int32_t default_choice, const char* choice1,
                            const char* choice2, const char* choice3);
    int32_t CloseMessageBox(int32_t id);
    void SetMessageBoxAnswer(ScriptMenu* m, int32_t answer);
    int32_t GetMessageBoxAnswer() const;
    bool IsModalBoxShown() const { return m_CurrentBoxType != kNoBox && (m_BoxFlags & kModalPending); }
    void Layout(int32_t type);

    // Fades: the clock, in microseconds of the stopwatch, moves at each
    // update and settling step.
    uint64_t GetFadeTime() const { return m_FadeTime; }
    void UpdateFadeClock();
    void AddRunningFade(ScriptMenuFade* f) { m_RunningFades.push_back(f); }
    void RemoveRunningFade(ScriptMenuFade* f);
    void UpdateFades();

    // Box state (read by tests and the front end).
    std::array<ScriptMenu*, kBoxTypes> m_BoxMenus{};
    std::array<std::array<ScriptMenuElement*, kBoxTextCount>, kBoxTypes> m_BoxTexts{};
    std::array<uint16_t, kBoxTypes> m_BoxEffectIds{};
    uint16_t m_CurrentBoxId = 0;
    uint16_t m_BoxIdCounter = 0;
    uint32_t m_BoxFlags = 0;
    int32_t m_CurrentBoxType = kNoBox;
    std::vector<ScriptMenuFade*> m_RunningFades;

private:
    template <typename T>
    using Table = std::vector<std::unique_ptr<T>>;

    template <typename T>
    static T* At(const Table<T>& t, int32_t slot) {
        return slot >= 0 && static_cast<size_t>(slot) < t.size() ? t[static_cast<size_t>(slot)].get() : nullptr;
    }
    template <typename T>
    static int32_t Store(Table<T>& t, std::unique_ptr<T> p);
    int32_t NewAction(std::unique_ptr<ScriptMenuAction> a);

    // Removes every reference other objects hold to the one going away.
    void Forget(ScriptMenu* m);
    void Forget(ScriptMenuCondition* c);
    void Forget(ScriptMenuAction* a);
    void Forget(ScriptMenuItem* item);
    void Forget(ScriptMenuFade* f);
    void Forget(ScriptMenuVisual* v);
    void ResetBoxes();
    void SetBoxTexts(int32_t type, const char* message, const char* c1, const char* c2, const char* c3);
    void OpenBoxMenu(ScriptMenu* m, uint16_t id, ScriptMenu* parent);

    Table<ScriptMenu> m_Menus;
    Table<ScriptMenuCondition> m_Conditions;
    Table<ScriptMenuAction> m_Actions;
    Table<ScriptMenuItem> m_Items;
    Table<ScriptMenuFade> m_Fades;
    Table<ScriptMenuVisual> m_Visuals;
    std::array<ScriptMenu*, kStackSize> m_Stack{};
    int32_t m_StackCount = 0;
    bool m_bFullStackLogged = false;
    PCStopwatch m_FadeWatch;
    uint64_t m_FadeTime = 0;
};

extern ScriptMenuManager* g_pScriptMenuManager;
