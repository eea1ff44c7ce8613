#pragma once
// The leaf objects of script menus: conditions, actions, fades, visuals and
// their text elements. Scripts make them through the manager and name them by
// slot; menus and items hold plain references, which the manager removes when
// it destroys an object. On this platform the front end reads input and draws,
// so conditions are never evaluated and visuals are never shown: what is left
// is the timing of fades, the actions without conditions and what some
// operations write into the world's 2D text entries.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

class ScriptMenu;
class ScriptMenuItem;
class ScriptMenuVisual;

// ------------------------------------------------------------------ conditions
class ScriptMenuCondition {
public:
    enum Kind : int32_t { kButtonPressed = 0, kStick = 1, kButtonReleased = 2 };

    ScriptMenuCondition(uint32_t owner, Kind kind, int32_t input_off, int32_t index, int32_t direction)
        : m_Owner(owner), m_Kind(kind), m_InputOff(input_off), m_Index(index), m_Direction(direction) {}
    virtual ~ScriptMenuCondition() = default;

    Kind GetKind() const { return m_Kind; }
    // Nothing evaluates conditions here, so an action that has one never fires.
    bool IsMet() const { return m_Result && m_Ready; }

    uint32_t m_Owner;
    Kind m_Kind;
    int32_t m_Result = 0;
    int32_t m_Ready = 0;
    int32_t m_InputOff;
    int32_t m_Index;      // button or stick
    int32_t m_Direction;  // stick: 0 up, 1 down, 2 left, 3 right
};

// ------------------------------------------------------------------ actions
class ScriptMenuAction {
public:
    enum Kind : int32_t { kList, kFocus, kNavigate, kClose, kOpen, kMessage, kSound, kAnswer };

    ScriptMenuAction(uint32_t owner, Kind kind) : m_Owner(owner), m_Kind(kind) {}
    virtual ~ScriptMenuAction() = default;

    // 2 for the navigate action, 0 for the others.
    int32_t GetKind() const { return m_Kind == kNavigate ? 2 : 0; }
    void AddCondition(ScriptMenuCondition* c) { m_Conditions.push_back(c); }
    // Only the action list keeps what it is given.
    void Add(ScriptMenuAction* a);
    // Runs when the action fires: with no condition, or one that is met.
    void Run(ScriptMenu* m);
    void Navigate(ScriptMenu* m, const std::vector<ScriptMenuCondition*>& conditions);
    bool Fires() const;

    uint32_t m_Owner;
    Kind m_Kind;
    std::vector<ScriptMenuCondition*> m_Conditions;
    std::vector<ScriptMenuAction*> m_SubActions;  // list
    ScriptMenuItem* m_Item = nullptr;             // focus
    ScriptMenu* m_Menu = nullptr;                 // close: the next menu; open: the menu
    int32_t m_Chain = 0, m_Value = 1;             // close
    int32_t m_ResetFocus = 0, m_Mode = 0;         // open
    AI_Message m_Message{};                       // message
    int32_t m_Family = 0;                         // sound
    uint32_t m_Sound = 0;
    int32_t m_Answer = 0;                         // answer

private:
    // A list that holds itself (directly or through others) runs once per pass.
    bool m_bRunning = false;
};

// ------------------------------------------------------------------ fades
class ScriptMenuFade {
public:
    enum Kind : int32_t { kAlpha = 0, kHighlight = 1 };
    enum State : int32_t { kIdle = 0, kStarted = 1, kRamping = 2 };

    // Times in seconds; negative ones count as 0.
    ScriptMenuFade(uint32_t owner, Kind kind, uint8_t start, uint8_t end, float duration, float delay,
                   float end_time);
    virtual ~ScriptMenuFade();

    void Start();
    // Stop applies the end value, Cancel applies nothing.
    void Stop();
    void Cancel();
    void Update();
    bool IsRamping() const { return m_State == kRamping; }
    bool IsRunning() const { return m_State != kIdle; }
    void Apply(ScriptMenuVisual* v, uint8_t value) const;
    void ApplyAll(uint8_t value) const;

    uint32_t m_Owner;
    Kind m_Kind;
    State m_State = kIdle;
    // Microseconds of the fade clock: 64 bits, so that fades of any length last
    // what they were given.
    uint64_t m_DurationTicks, m_DelayTicks, m_EndTicks;
    uint64_t m_StartTime = 0;
    std::vector<ScriptMenuVisual*> m_Targets;
    uint8_t m_StartValue, m_EndValue;
};

// ------------------------------------------------------------------ visuals
// One entry of a game object's 2D text object.
class ScriptMenuElement {
public:
    enum Kind : int32_t { kText = 0, kTextRef = 1 };

    ScriptMenuElement(Kind kind, uint32_t object, int32_t entry, int32_t style, uint32_t flags, uint32_t colour,
                      uint32_t highlight, const MATH_tdst_Vector& position, const MATH_tdst_Vector& size)
        : m_Kind(kind), m_Object(object), m_EntryIndex(entry), m_Style(style), m_EntryFlags(flags),
          m_Colour(colour), m_HighlightColour(highlight), m_Position(position), m_Size(size) {}
    virtual ~ScriptMenuElement() = default;

    Kind GetKind() const { return m_Kind; }
    // The text the entry gets: the element's own, or the referenced one; null
    // when none.
    const char* GetText() const;
    // Text elements only: the text (none is the empty text), and the offset
    // goes back to zero.
    void SetText(const char* text);
    void SetNormalColour(uint32_t c) { m_Colour = c; }
    void SetPosition(const MATH_tdst_Vector& p);
    // Text elements only.
    void MoveBy(const MATH_tdst_Vector& v);
    // Where the entry goes: the position, plus the offset of a text element.
    MATH_tdst_Vector EntryPosition() const;
    // Writes the element into its entry, as seen through visual v.
    void Apply(const ScriptMenuVisual& v, bool with_text) const;

    Kind m_Kind;
    uint32_t m_Object;  // engine word of the game object
    int32_t m_EntryIndex;
    int32_t m_Style;
    uint32_t m_EntryFlags;
    uint32_t m_Colour, m_HighlightColour;
    MATH_tdst_Vector m_Position;
    MATH_tdst_Vector m_Size;
    // Text element.
    std::string m_Text;
    bool m_bHasText = false;
    MATH_tdst_Vector m_Offset{0.0f, 0.0f, 0.0f};
    // Text-reference element: key 0xFFFFFFFF is no text.
    uint32_t m_RefKey = 0xFFFFFFFFu, m_RefIndex = 0;
};

class ScriptMenuVisual {
public:
    explicit ScriptMenuVisual(uint32_t owner) : m_Owner(owner) {}
    virtual ~ScriptMenuVisual() = default;

    void AddTextElement(uint32_t object, const char* text, int32_t entry, int32_t style, uint32_t flags,
                        uint32_t colour, uint32_t highlight, const MATH_tdst_Vector& position,
                        const MATH_tdst_Vector& size);
    void AddTextRefElement(uint32_t object, uint32_t key, uint32_t index, int32_t entry, int32_t style,
                           uint32_t flags, uint32_t colour, uint32_t highlight, const MATH_tdst_Vector& position,
                           const MATH_tdst_Vector& size);
    void AddEffectId(uint16_t id) { m_EffectIds.push_back(id); }
    ScriptMenuElement* GetElement(int32_t i) const;
    uint16_t GetEffectId(int32_t i) const;
    int32_t GetElementCount() const { return static_cast<int32_t>(m_Elements.size()); }
    void SetElementText(int32_t i, const char* text);
    void SetLastTextRef(uint32_t key, uint32_t index);
    void SetLastElementText(const char* text);
    void Highlight() { Store(1, 255); }
    void Unhighlight() { Store(0, 0); }
    void SetHighlightLevel(uint8_t level) { m_HighlightLevel = level; }
    void SetAlpha(uint8_t alpha) { m_Alpha = alpha; }
    // Elements and effects follow the visual only while it is shown, which the
    // front end never asks for.
    void Refresh(bool with_texts);

    uint32_t m_Owner;
    std::vector<std::unique_ptr<ScriptMenuElement>> m_Elements;
    std::vector<uint16_t> m_EffectIds;
    int32_t m_Shown = 0;
    int32_t m_Highlighted = 0;
    uint8_t m_HighlightLevel = 0;
    uint8_t m_Alpha = 0;

private:
    void Store(int32_t highlighted, uint8_t level) {
        m_Highlighted = highlighted;
        m_HighlightLevel = level;
    }
};
