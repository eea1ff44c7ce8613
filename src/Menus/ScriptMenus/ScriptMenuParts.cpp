/*
 * Carries out what script menu actions do, moves fades along, and writes visuals into 2D text
 * entries. An action that fires calls back into its menu, another menu, a message box, the sound
 * interface or the manager. A started fade registers with the manager, turns the manager's fade
 * clock into a value at each update, and sets that value on its target visuals. A visual passes
 * its alpha and highlight level down to its elements, which mix them into colours for their
 * entries. Refresh does this only while the visual is shown, but some element setters write to the
 * entry directly.
 */
#include "Menus/ScriptMenus/ScriptMenuParts.h"

#include <algorithm>
#include <cmath>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Menus/ScriptMenus/ScriptMenu.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

OBJ_tdst_GameObject* ObjectOf(uint32_t word) {
    return word ? static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(word)) : nullptr;
}

// Zero, negative and NaN inputs all fail the comparison and give 0. The product is taken in double
// so that long times keep their microseconds; 0.5 gives 500000.
uint64_t Microseconds(float seconds) {
    if (!(seconds > 0.0f)) return 0;
    return static_cast<uint64_t>(static_cast<double>(seconds) * 1e6);
}

// One 8-bit channel of c, at bit `shift`.
uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFFu; }

}  // namespace

// ------------------------------------------------------------------ actions
void ScriptMenuAction::Add(ScriptMenuAction* a) {
    if (m_Kind == kList && a) m_SubActions.push_back(a);
}

// Conditions are alternatives: one met condition is enough. The empty case needs its own return,
// because any_of over nothing is false.
bool ScriptMenuAction::Fires() const {
    if (m_Conditions.empty()) return true;
    return std::any_of(m_Conditions.begin(), m_Conditions.end(),
                       [](const ScriptMenuCondition* c) { return c->IsMet(); });
}

// Moves once for each stick condition in the list given, without asking whether that condition is
// met; the caller has already decided that the action fires.
void ScriptMenuAction::Navigate(ScriptMenu* m, const std::vector<ScriptMenuCondition*>& conditions) {
    for (const ScriptMenuCondition* c : conditions) {
        if (c->GetKind() == ScriptMenuCondition::kStick) m->Navigate(c->m_Direction);
    }
}

void ScriptMenuAction::Run(ScriptMenu* m) {
    if (!m || !Fires()) return;
    switch (m_Kind) {
        case kList:
            if (m_bRunning) return;
            m_bRunning = true;
            for (ScriptMenuAction* sub : m_SubActions) {
                // A navigate action inside a list takes its directions from the list's conditions.
                // It is called directly, so its own conditions are neither tested nor used.
                if (sub->m_Kind == kNavigate) {
                    sub->Navigate(m, m_Conditions);
                } else {
                    sub->Run(m);
                }
            }
            m_bRunning = false;
            break;
        case kFocus: m->SetFocus(m_Item); break;
        case kNavigate: Navigate(m, m_Conditions); break;
        case kClose: m->Close(m_Chain, m_Menu, m_Value); break;
        case kOpen:
            if (m_Menu) m_Menu->Open(m_ResetFocus, m_Mode, nullptr);
            break;
        case kMessage: {
            // A full box drops the message; no box, no message.
            AI_MessageBox* box = AI_pst_GetMessageBox(ObjectOf(m_Owner));
            // The count is also the index of the next free slot: with a count of 0 the message
            // goes to slot 0 and the count becomes 1.
            if (box && box->ul_Count < static_cast<uint32_t>(AI_C_MessageBoxSlots)) {
                box->ast_Messages[box->ul_Count] = m_Message;
                box->ul_Count += 1;
            }
            break;
        }
        case kSound:
            if (RUXA_IsSoundOn()) RUXA_PlaySound(ObjectOf(m_Owner), m_Family, m_Sound, 0);
            break;
        case kAnswer:
            if (g_pScriptMenuManager) g_pScriptMenuManager->SetMessageBoxAnswer(m, m_Answer);
            break;
    }
}

// ------------------------------------------------------------------ fades
ScriptMenuFade::ScriptMenuFade(uint32_t owner, Kind kind, uint8_t start, uint8_t end, float duration, float delay,
                               float end_time)
    : m_Owner(owner), m_Kind(kind), m_DurationTicks(Microseconds(duration)), m_DelayTicks(Microseconds(delay)),
      m_EndTicks(Microseconds(end_time)), m_StartValue(start), m_EndValue(end) {}

// Takes a running fade out of the manager's list, which holds plain pointers, without writing to
// any target.
ScriptMenuFade::~ScriptMenuFade() { Cancel(); }

void ScriptMenuFade::Apply(ScriptMenuVisual* v, uint8_t value) const {
    if (m_Kind == kAlpha) {
        v->SetAlpha(value);
    } else {
        v->SetHighlightLevel(value);
    }
    v->Refresh(false);
}

void ScriptMenuFade::ApplyAll(uint8_t value) const {
    for (ScriptMenuVisual* v : m_Targets) Apply(v, value);
}

// Does nothing on a fade that is already running, so its start time is kept. The start value goes
// to the targets at once, before the delay has passed.
void ScriptMenuFade::Start() {
    if (m_State != kIdle || !g_pScriptMenuManager) return;
    m_State = kStarted;
    m_StartTime = g_pScriptMenuManager->GetFadeTime();
    g_pScriptMenuManager->AddRunningFade(this);
    ApplyAll(m_StartValue);
}

void ScriptMenuFade::Stop() {
    if (m_State == kIdle) return;
    Cancel();
    ApplyAll(m_EndValue);
}

void ScriptMenuFade::Cancel() {
    if (m_State == kIdle) return;
    m_State = kIdle;
    if (g_pScriptMenuManager) g_pScriptMenuManager->RemoveRunningFade(this);
}

void ScriptMenuFade::Update() {
    if (m_State == kStarted) {
        // The first update after the start applies nothing.
        m_State = kRamping;
        return;
    }
    if (m_State != kRamping || !g_pScriptMenuManager) return;
    const uint64_t now = g_pScriptMenuManager->GetFadeTime();
    // Unsigned subtraction would wrap to a huge elapsed time if the clock were behind the start,
    // so that case counts as 0.
    const uint64_t d = now >= m_StartTime ? now - m_StartTime : 0;
    float p = 0.0f;
    // Duration and end time both count from the end of the delay. With delay 0.5 s, duration 1 s
    // and end time 2 s, 0.75 s after the start gives e = 250000 and p = 0.25. A duration of 0
    // never reaches the division, since e cannot be below it.
    if (d > m_DelayTicks) {
        const uint64_t e = d - m_DelayTicks;
        if (e < m_DurationTicks) {
            p = static_cast<float>(static_cast<double>(e) / static_cast<double>(m_DurationTicks));
        } else if (e < m_EndTicks) {
            p = 0.99999988f;  // just short of the end value until the end time
        } else {
            p = 1.0f;
        }
    }
    if (p >= 1.0f) {
        // Stop has the manager remove this fade from its running list during the update, so a loop
        // over that list must allow for it.
        Stop();
        return;
    }
    // From 0 to 255, p = 0.25 gives 63.75, stored as 63. While p is held just short of 1 the
    // result is 254, and 255 arrives only through Stop.
    const float value = (1.0f - p) * static_cast<float>(m_StartValue) + p * static_cast<float>(m_EndValue);
    ApplyAll(static_cast<uint8_t>(std::clamp(std::trunc(value), 0.0f, 255.0f)));
}

// ------------------------------------------------------------------ elements
const char* ScriptMenuElement::GetText() const {
    // The flag tells a text that was never set, which gives null, from one set to empty.
    if (m_Kind == kText) return m_bHasText ? m_Text.c_str() : nullptr;
    if (m_RefKey == 0xFFFFFFFFu) return nullptr;
    return AI_TEXTGet(m_RefKey, m_RefIndex);
}

// Changes only the element; the entry gets the new text when Apply next runs with texts.
void ScriptMenuElement::SetText(const char* text) {
    if (m_Kind != kText) return;
    m_Text = text ? text : "";
    m_bHasText = true;
    m_Offset = {0.0f, 0.0f, 0.0f};
}

MATH_tdst_Vector ScriptMenuElement::EntryPosition() const {
    MATH_tdst_Vector p = m_Position;
    if (m_Kind == kText) {
        p.x += m_Offset.x;
        p.y += m_Offset.y;
        p.z += m_Offset.z;
    }
    return p;
}

void ScriptMenuElement::SetPosition(const MATH_tdst_Vector& p) {
    m_Position = p;
    if (TextObject2D* t = TXO_GetFromObject(ObjectOf(m_Object))) {
        const MATH_tdst_Vector at = EntryPosition();
        TXO_SetEntryPosition(t, m_EntryIndex, &at);
    }
}

// Moves add up until the next SetText clears the offset, and go to the entry at once, whether or
// not a visual is shown.
void ScriptMenuElement::MoveBy(const MATH_tdst_Vector& v) {
    if (m_Kind != kText) return;
    m_Offset.x += v.x;
    m_Offset.y += v.y;
    m_Offset.z += v.z;
    if (TextObject2D* t = TXO_GetFromObject(ObjectOf(m_Object))) {
        const MATH_tdst_Vector at = EntryPosition();
        TXO_SetEntryPosition(t, m_EntryIndex, &at);
    }
}

void ScriptMenuElement::Apply(const ScriptMenuVisual& v, bool with_text) const {
    OBJ_tdst_GameObject* o = ObjectOf(m_Object);
    TextObject2D* t = TXO_GetFromObject(o);
    if (!t) return;
    if (with_text) {
        // A null text leaves the entry's present text in place.
        if (const char* text = GetText()) TXO_SetEntryText(o, m_EntryIndex, text);
    }
    uint32_t c = m_Colour;
    // Levels 0 and 255 use the stored colours exactly; those between blend each channel. At level
    // 100, a channel going from 0 to 200 becomes 78.
    if (v.m_HighlightLevel == 255) {
        c = m_HighlightColour;
    } else if (v.m_HighlightLevel != 0) {
        const float k = static_cast<float>(v.m_HighlightLevel) / 255.0f;
        c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float n = static_cast<float>(Channel(m_Colour, shift));
            const float h = static_cast<float>(Channel(m_HighlightColour, shift));
            c |= (static_cast<uint32_t>(n * (1.0f - k) + h * k) & 0xFFu) << shift;
        }
    }
    // The top byte is scaled by the visual's alpha over 256, so 255 with alpha 255 gives 254, and
    // alpha 0, the initial value, gives 0.
    c = (c & 0x00FFFFFFu) | (((Channel(c, 24) * v.m_Alpha) / 256u) << 24);
    const MATH_tdst_Vector at = EntryPosition();
    TXO_SetEntryPosition(t, m_EntryIndex, &at);
    if (TXO_GetEntry(t, m_EntryIndex)) {
        // Counted after the text is written, so that colour, font and size cover the new
        // characters.
        const int32_t n = TXO_GetEntryCharCount(t, m_EntryIndex);
        TXO_SetCharsColor(t, m_EntryIndex, 0, n, c);
        if (m_Style != -1) TXO_SetCharsFont(t, m_EntryIndex, 0, n, m_Style, -1);
        TXO_SetCharsSize(o, m_EntryIndex, 0, n, m_Size.x, m_Size.y);
    }
    // Never shown here: the entry stays hidden.
    uint32_t flags = m_EntryFlags;
    if (v.m_Shown) {
        flags &= ~static_cast<uint32_t>(TXO_C_Entry_Hidden);
    } else {
        flags |= TXO_C_Entry_Hidden;
    }
    // Any highlight lifts the effects-off flag in this local copy only, so the element's own
    // setting returns at level 0.
    if (v.m_HighlightLevel > 0) flags &= ~static_cast<uint32_t>(TXO_C_Entry_EffectsOff);
    TXO_SetEntryFlags(t, m_EntryIndex, flags);
}

// ------------------------------------------------------------------ visuals
void ScriptMenuVisual::AddTextElement(uint32_t object, const char* text, int32_t entry, int32_t style,
                                      uint32_t flags, uint32_t colour, uint32_t highlight,
                                      const MATH_tdst_Vector& position, const MATH_tdst_Vector& size) {
    auto e = std::make_unique<ScriptMenuElement>(ScriptMenuElement::kText, object, entry, style, flags, colour,
                                                 highlight, position, size);
    e->SetText(text);
    m_Elements.push_back(std::move(e));
    Refresh(true);
}

void ScriptMenuVisual::AddTextRefElement(uint32_t object, uint32_t key, uint32_t index, int32_t entry,
                                         int32_t style, uint32_t flags, uint32_t colour, uint32_t highlight,
                                         const MATH_tdst_Vector& position, const MATH_tdst_Vector& size) {
    auto e = std::make_unique<ScriptMenuElement>(ScriptMenuElement::kTextRef, object, entry, style, flags, colour,
                                                 highlight, position, size);
    e->m_RefKey = key;
    e->m_RefIndex = index;
    // The entry is not written here; that waits for a later Apply.
    m_Elements.push_back(std::move(e));
}

ScriptMenuElement* ScriptMenuVisual::GetElement(int32_t i) const {
    return i >= 0 && i < GetElementCount() ? m_Elements[static_cast<size_t>(i)].get() : nullptr;
}

uint16_t ScriptMenuVisual::GetEffectId(int32_t i) const {
    return i >= 0 && static_cast<size_t>(i) < m_EffectIds.size() ? m_EffectIds[static_cast<size_t>(i)] : 0;
}

void ScriptMenuVisual::SetElementText(int32_t i, const char* text) {
    ScriptMenuElement* e = GetElement(i);
    if (!e) return;
    e->SetText(text);
    Refresh(true);
}

void ScriptMenuVisual::SetLastTextRef(uint32_t key, uint32_t index) {
    // Searches from the back, so the most recently added text reference changes even if plain text
    // elements follow it. Apply is called directly and reaches the entry even while the visual is
    // not shown.
    for (auto it = m_Elements.rbegin(); it != m_Elements.rend(); ++it) {
        ScriptMenuElement& e = **it;
        if (e.GetKind() != ScriptMenuElement::kTextRef) continue;
        e.m_RefKey = key;
        e.m_RefIndex = index;
        e.Apply(*this, true);
        return;
    }
}

void ScriptMenuVisual::SetLastElementText(const char* text) {
    if (m_Elements.empty()) return;
    ScriptMenuElement& e = *m_Elements.back();
    // Has no effect when the last element is a text reference; Apply then writes the referenced
    // text again.
    e.SetText(text);
    e.Apply(*this, true);
}

void ScriptMenuVisual::Refresh(bool with_texts) {
    if (!m_Shown) return;
    for (const auto& e : m_Elements) e->Apply(*this, with_texts);
}
