/*
 * Draws and measures a button through a linked template area, and turns input into actions on the
 * focusable element. The template is posed at this instance's own m_fTime before each use, since
 * other instances may have moved it; OnStateChanged sets that time. Label and material reach the
 * template's elements through the static overrides of the display stack. The input handlers call
 * the focusable's own handler first, add the built-in behaviour when m_bHandlesInput is set, and
 * return the opposite of that flag.
 */
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_Button.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_Focusable.h"

#include <algorithm>

namespace {
constexpr const char* kFile = ".\\Common\\MNU_ButtonInstance.cpp";

// The overrides one template element is drawn or measured with.
class Overrides {
public:
    // The label is kept by address, so the string must outlive the scope. An empty label means no
    // text override.
    Overrides(const std::u16string& label, MNU_CMaterial* material) {
        MNU_CDisplayStack::m_pTextOverride = label.empty() ? nullptr : &label;
        MNU_CDisplayStack::m_pMaterialOverride = material;
    }
    // Resets to null instead of restoring earlier values, so an inner scope also ends the
    // overrides of an outer one.
    ~Overrides() {
        MNU_CDisplayStack::m_pTextOverride = nullptr;
        MNU_CDisplayStack::m_pMaterialOverride = nullptr;
    }
};

MNU_CFocusable* Focusable(MNU_CElement* pElement) {
    MNU_ASSERT(pElement, kFile);
    return dynamic_cast<MNU_CFocusable*>(pElement);
}
}  // namespace

void MNU_CButtonInstance::Draw() {
    MNU_CArea* area = m_Link.m_pTarget;
    if (!area) return;
    // Posing for a draw must not fire frame actions, hence false; those run once, from
    // OnStateChanged.
    area->SetTime(m_fTime, false);
    MNU_CDisplayStack::Push(*m_pData);
    for (MNU_CElement* e : area->GetElements()) {
        // Set afresh for each element, because drawing one that holds another button instance
        // leaves both overrides null.
        Overrides scope(m_Label, m_pMaterial);
        e->Draw();
    }
    MNU_CDisplayStack::Drop();
}

void MNU_CButtonInstance::GetRect(MNU_SRect& rect) const {
    MNU_CArea* area = m_Link.m_pTarget;
    // Without a template the caller's rectangle stays as it was, which the callers that merge
    // boxes rely on.
    if (!area) return;
    area->SetTime(m_fTime, false);
    MNU_SRect box{};
    for (MNU_CElement* e : area->GetElements()) {
        if (!e->GetWidget()) continue;
        Overrides scope(m_Label, m_pMaterial);
        MNU_SRect r = box;
        e->GetWidget()->GetRect(r);
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    int16_t x = 0, y = 0;
    m_pData->GetPosition(x, y);
    // The box is relative to the template, so the widget's position is added: 0 to 40 at x = 100
    // becomes 100 to 140.
    rect.left = static_cast<int16_t>(box.left + x);
    rect.right = static_cast<int16_t>(box.right + x);
    rect.top = static_cast<int16_t>(box.top + y);
    rect.bottom = static_cast<int16_t>(box.bottom + y);
}

void MNU_CButtonInstance::OnStateChanged(MNU_CElement* pFocusable) {
    MNU_ASSERT(pFocusable, kFile);
    auto* focusable = dynamic_cast<MNU_CFocusable*>(pFocusable);
    MNU_CButton* button = MNU_AsButton(m_Link.m_pTarget);
    if (!focusable || !button) return;
    button->PlayState(focusable->GetState(), true);
    // Read back after playing, not computed from the state, because a frame action may have jumped
    // the template to another time. Draw and GetRect then pose it there.
    m_fTime = button->m_fTime;
}

bool MNU_CButtonInstance::OnKeyDown(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bHandlesInput;
    f->OnKeyDown(event);
    if (m_bHandlesInput) {
        // The arrows act on the press, while confirm and cancel wait for the release in OnKeyUp.
        switch (event.ul_Key) {
            case 37: f->Navigate(MNU_DIR_LEFT); break;
            case 38: f->Navigate(MNU_DIR_UP); break;
            case 39: f->Navigate(MNU_DIR_RIGHT); break;
            case 40: f->Navigate(MNU_DIR_DOWN); break;
            default: break;
        }
    }
    return !m_bHandlesInput;
}

bool MNU_CButtonInstance::OnKeyUp(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bHandlesInput;
    f->OnKeyUp(event);
    if (m_bHandlesInput) {
        if (event.ul_Key == 13 || event.ul_Key == 128) {
            f->Activate();
        } else if (event.ul_Key == 27 || event.ul_Key == 129 || event.ul_Key == 133) {
            f->Cancel();
        }
    }
    return !m_bHandlesInput;
}

bool MNU_CButtonInstance::OnPointerDown(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bHandlesInput;
    f->OnPointerDown(event);
    if (m_bHandlesInput) f->SetPressed(true);
    return !m_bHandlesInput;
}

bool MNU_CButtonInstance::OnPointerUp(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bHandlesInput;
    f->OnPointerUp(event);
    if (m_bHandlesInput) {
        // The pressed state is cleared before activation, so whatever activation runs finds the
        // button released.
        f->SetPressed(false);
        f->Activate();
    }
    return !m_bHandlesInput;
}

bool MNU_CButtonInstance::OnPointerEnter(MNU_CElement* pElement) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bHandlesInput;
    f->OnPointerEnter();
    if (m_bHandlesInput) f->SetOver(true);
    return !m_bHandlesInput;
}

bool MNU_CButtonInstance::OnPointerLeave(MNU_CElement* pElement) {
    MNU_CFocusable* f = Focusable(pElement);
    if (!f) return !m_bHandlesInput;
    f->OnPointerLeave();
    if (m_bHandlesInput) {
        f->SetOver(false);
        // A press dragged off the button ends here, as the release may go to another element.
        f->SetPressed(false);
    }
    return !m_bHandlesInput;
}
