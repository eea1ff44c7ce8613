/*
 * A text field drawn through a linked template, with an optional cursor area placed after the
 * glyphs that precede m_iCursor. Focus drives the editing: gaining it saves a backup, typing
 * changes m_strText at the cursor, and losing it commits through Activate. Enter commits as well
 * and moves on, while Escape puts the backup back. OnStateChanged, the key handler and EndEdit
 * share m_isEditing, which keeps one edit from being committed twice.
 */
#include "Menus/Common/FNT_Font.h"
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_Button.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Widget.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_EditBox.cpp";

MNU_CFocusable* Focusable(MNU_CElement* pElement) {
    MNU_ASSERT(pElement, kFile);
    return dynamic_cast<MNU_CFocusable*>(pElement);
}
}  // namespace

void MNU_CEditBox::SetText(const std::u16string& text) {
    // A limit of 0 or less means none; with a limit of 8, a text of 10 characters keeps its first
    // 8.
    m_strText = m_Limit > 0 && text.size() > static_cast<size_t>(m_Limit) ? text.substr(0, m_Limit) : text;
    m_iCursor = static_cast<int16_t>(m_strText.size());
}

void MNU_CEditBox::EndEdit() {
    m_isEditing = false;
    m_iCursor = static_cast<int16_t>(m_strText.size());
}

// Finds the first element of the template that holds a text widget. The element is written to
// pElement only on success, so callers preset it.
MNU_CText* MNU_CEditBox::FieldText(MNU_CElement** pElement) const {
    if (!m_FieldLink.m_pTarget) return nullptr;
    for (MNU_CElement* e : m_FieldLink.m_pTarget->GetElements()) {
        if (auto* text = dynamic_cast<MNU_CText*>(e->GetWidget())) {
            if (pElement) *pElement = e;
            return text;
        }
    }
    return nullptr;
}

void MNU_CEditBox::GetRect(MNU_SRect& rect) const {
    rect = MNU_SRect{};
    if (m_FieldLink.m_pTarget) m_FieldLink.m_pTarget->GetBounds(rect);
    int16_t x = 0, y = 0;
    m_pData->GetPosition(x, y);
    rect.left = static_cast<int16_t>(rect.left + x);
    rect.right = static_cast<int16_t>(rect.right + x);
    rect.top = static_cast<int16_t>(rect.top + y);
    rect.bottom = static_cast<int16_t>(rect.bottom + y);
}

void MNU_CEditBox::Update(float t) {
    // Here t is an absolute time, while the area wants a step: 2.5 after 2.0 passes 0.5. If t runs
    // backwards the cursor skips one step and goes on from the new time.
    if (m_CursorLink.m_pTarget && t > m_fLastTime) m_CursorLink.m_pTarget->Update(t - m_fLastTime);
    m_fLastTime = t;
}

void MNU_CEditBox::Draw() {
    MNU_CArea* field = m_FieldLink.m_pTarget;
    if (!field) return;
    // The template may be shared by several boxes: our state's pose first.
    field->SetTime(m_fStateTime, false);
    MNU_CDisplayStack::Push(*m_pData);
    MNU_CDisplayStack::m_pTextOverride = &m_strText;
    field->Draw();
    // Cleared before the cursor is drawn, or a text in the cursor's template would show the box's
    // string too.
    MNU_CDisplayStack::m_pTextOverride = nullptr;
    MNU_CDisplayStack::Drop();
    if (MNU_CArea* cursor = m_CursorLink.m_pTarget) {
        int16_t x = 0, y = 0;
        m_pData->GetPosition(x, y);
        // Without a text widget or a font the cursor is drawn at the box's own position.
        if (MNU_CText* text = FieldText(); text && text->m_pFont) {
            const MNU_CTextData& data = *text->GetTextData();
            const float s = text->GetScale(data);
            int before = 0;
            // Sums the advances before the cursor in font pixels and scales the total once: 10 and
            // 12 at scale 0.5 move it by 11. The second bound covers a cursor left beyond a
            // shortened text.
            for (int i = 0; i < m_iCursor && i < static_cast<int>(m_strText.size()); ++i) {
                before += text->m_pFont->GlyphWidth(m_strText[static_cast<size_t>(i)]);
            }
            x = static_cast<int16_t>(x + text->AlignOffset(m_strText.c_str(), data) +
                                     static_cast<int>(static_cast<float>(before) * s));
            y = static_cast<int16_t>(y + static_cast<int>(static_cast<float>(text->m_pFont->GetFontSize()) * s));
        }
        MNU_CDisplayStack::Push(MNU_CPositionData(x, y, 0.0f));
        cursor->Draw();
        MNU_CDisplayStack::Drop();
    }
}

void MNU_CEditBox::OnStateChanged(MNU_CElement* pFocusable) {
    auto* f = dynamic_cast<MNU_CFocusable*>(pFocusable);
    MNU_ASSERT(pFocusable, kFile);
    if (!f) return;
    if (MNU_CButton* field = MNU_AsButton(m_FieldLink.m_pTarget)) {
        field->PlayState(f->GetState(), true);
        // Taken after the actions have run, since one may have moved the template; Draw poses it
        // at this time again.
        m_fStateTime = field->m_fTime;
    }
    if (MNU_CArea* cursor = m_CursorLink.m_pTarget) {
        cursor->m_bVisible = f->HasFocus();
        cursor->m_bPlaying = f->HasFocus();
    }
    // The flag limits the backup to the start of an edit. Later state changes with the focus kept,
    // such as the pointer passing over, must not replace it, or Escape would restore half-typed
    // text.
    if (f->HasFocus() && !m_isEditing) {
        m_isEditing = true;
        m_strBackup = m_strText;
    } else if (!f->HasFocus() && m_isEditing) {
        // Leaving the box commits what was typed.
        m_isEditing = false;
        // The flag is down before this call, so a state change raised by Activate does not commit
        // again.
        f->Activate();
    }
}

// Returns true for the keys the box uses, even when they change nothing, such as a backspace at
// the start.
bool MNU_CEditBox::OnKeyDown(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return false;
    f->OnKeyDown(event);
    const int length = static_cast<int>(m_strText.size());
    // Whatever happened before, the cursor is kept inside the text.
    if (m_iCursor < 0 || m_iCursor > length) m_iCursor = static_cast<int16_t>(length);
    switch (event.ul_Key) {
        // Key 0 carries a typed character in uw_Char; the other cases are editing keys.
        case 0:
            // Control characters are not text.
            if (event.uw_Char < 32) return false;
            // At the limit the character is dropped, yet the event still counts as used.
            if (m_Limit <= 0 || length < m_Limit) {
                m_strText.insert(static_cast<size_t>(m_iCursor), 1, static_cast<char16_t>(event.uw_Char));
                ++m_iCursor;
            }
            return true;
        case 8:
            // The cursor steps back first and the character now under it goes: "abc" with the
            // cursor at 2 becomes "ac" with it at 1.
            if (m_iCursor > 0) m_strText.erase(static_cast<size_t>(--m_iCursor), 1);
            return true;
        case 127:
            // Erases after the cursor, which stays put: "abc" at 1 becomes "ac", still at 1.
            if (m_iCursor < length) m_strText.erase(static_cast<size_t>(m_iCursor), 1);
            return true;
        case 35: m_iCursor = static_cast<int16_t>(length); return true;
        case 36: m_iCursor = 0; return true;
        case 37:
            if (m_iCursor > 0) --m_iCursor;
            return true;
        case 39:
            if (m_iCursor < length) ++m_iCursor;
            return true;
        case 13:
            f->Activate();
            // Must come before Navigate: with m_isEditing cleared, the loss of focus does not make
            // OnStateChanged activate a second time.
            EndEdit();
            f->Navigate(MNU_DIR_DOWN);
            return true;
        case 27:
            f->Cancel();
            // Restored after Cancel, which still runs with the typed text in place, and before
            // EndEdit, which sets the cursor from the length of the final text.
            m_strText = m_strBackup;
            EndEdit();
            return true;
        case 38:
        case 40:
            // Navigate returns the focusable it ends on. If that is this one, there was nowhere to
            // go and the edit continues with the cursor unmoved.
            if (f->Navigate(event.ul_Key == 38 ? MNU_DIR_UP : MNU_DIR_DOWN) != f) EndEdit();
            return true;
        default: return false;
    }
}

bool MNU_CEditBox::OnKeyUp(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) {
    if (MNU_CFocusable* f = Focusable(pElement)) f->OnKeyUp(event);
    return false;
}

bool MNU_CEditBox::OnPointerDown(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return false;
    f->OnPointerDown(event);
    MNU_CElement* text_element = nullptr;
    MNU_CText* text = FieldText(&text_element);
    if (!text) return false;
    // The end of the text is the default, kept when the click lies beyond the last glyph or no
    // font is set.
    m_iCursor = static_cast<int16_t>(m_strText.size());
    if (!text->m_pFont) return false;
    const MNU_CTextData& data = *text->GetTextData();
    const float s = text->GetScale(data);
    int16_t box_x = 0, box_y = 0;
    m_pData->GetPosition(box_x, box_y);
    // Distance of the click from the left edge of the text, already scaled, so the font widths
    // below are multiplied by s before comparing.
    const float offset = static_cast<float>(event.w_X - data.m_Rect.left - box_x -
                                            text->AlignOffset(m_strText.c_str(), data));
    // A click more than half a space to the left of the text keeps the cursor at the end; a nearer
    // one still counts as the first character.
    if (offset < -static_cast<float>(text->m_pFont->GlyphWidth(u' ')) / 2.0f * s) return false;
    int sum = 0;
    for (size_t i = 0; i < m_strText.size(); ++i) {
        const int w = text->m_pFont->GlyphWidth(m_strText[i]);
        // Compares with the middle of each glyph: with two widths of 10 at scale 1, an offset of
        // 12 passes the middle at 5 but not the one at 15, so the cursor goes to 1, between them.
        if (s * (static_cast<float>(w) / 2.0f + static_cast<float>(sum)) > offset) {
            m_iCursor = static_cast<int16_t>(i);
            break;
        }
        sum += w;
    }
    return false;
}

// Like the other pointer handlers here, it returns false in every case, even when the focusable
// has taken the event.
bool MNU_CEditBox::OnPointerUp(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    if (MNU_CFocusable* f = Focusable(pElement)) f->OnPointerUp(event);
    return false;
}

bool MNU_CEditBox::OnPointerMove(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    if (MNU_CFocusable* f = Focusable(pElement)) f->OnPointerMove(event);
    return false;
}

bool MNU_CEditBox::OnPointerEnter(MNU_CElement* pElement) {
    if (MNU_CFocusable* f = Focusable(pElement)) {
        f->OnPointerEnter();
        f->SetOver(true);
    }
    return false;
}

bool MNU_CEditBox::OnPointerLeave(MNU_CElement* pElement) {
    if (MNU_CFocusable* f = Focusable(pElement)) {
        f->OnPointerLeave();
        f->SetOver(false);
    }
    return false;
}
