/*
 * Offers lookups shared by the menu code. It translates between enum values and their names, sorts
 * widget types into kinds, finds elements, tags and materials by name, and prepares the focus of a
 * page by turning neighbour names into pointers and choosing the first focus. Names are compared
 * without regard to case, and a failed lookup gives null, -1 or an empty string.
 */
#include "Menus/Common/MNU_Util.h"

#include <strings.h>

#include <cstring>

#include "Menus/Common/MNU_Page.h"
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_Element.h"
#include "Menus/Common/MNU_Package.h"
#include "Menus/Common/MNU_Widget.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_Util.cpp";
// One row for each tag type, with the position in the row as the enum value. Rows shorter than 15
// end in null pointers, so m_nbTypes must give the exact number of names in each row.
constexpr const char* kNames[NB_TAG_TYPES][15] = {
    {"PAGE", "AREA", "BUTTON", "CHECKBOX", "CURSOR"},
    {"None", "Linear", "Square", "Root", "Sin", "Circle", "CircleDecel"},
    {"AREAINST", "BUTTONINST", "CHECKBOXINST", "RADIOBUTTONINST", "IMAGE", "MOVIE", "TEXT", "EDITBOX", "LIST",
     "PLACEHOLDER", "SLIDER"},
    {"LEFT", "CENTER", "RIGHT"},
    {"UP", "DOWN", "LEFT", "RIGHT"},
    {"ENABLED", "PRESSED", "DISABLED", "SELECTED", "OVER"},
    {"ENABLED", "PRESSED", "DISABLED", "SELECTED", "OVER", "CHKENABLED", "CHKPRESSED", "CHKDISABLED",
     "CHKSELECTED", "CHKOVER"},
    {"GotoFrame", "Stop", "Continue"},
    {"Pixmap", "Vector", "External"},
    {"Top and Bottom", "Left and Right"},
    {"Horizontal", "Vertical"},
};

bool ValidIndex(int eTagType) {
    bool ok = eTagType >= 0 && eTagType < NB_TAG_TYPES;
    MNU_ASSERT_TEXT(ok, "eTagType >= 0 && eTagType < NB_TAG_TYPES", kFile);
    return ok;
}

// Classifies a widget type: 1 yes, 0 no, -1 not a supported type.
int Classify(int eType, bool (*test)(int)) {
    // The callers compare the result with 1, so an unsupported type counts as a no after the
    // assert.
    if (eType < 0 || eType > MNU_WT_SLIDER || eType == MNU_WT_MOVIE) {
        MNU_ASSERT_TEXT(false, "false", kFile);
        return -1;
    }
    return test(eType) ? 1 : 0;
}

// A null on either side matches nothing, so unnamed items are never found.
bool EqualNoCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }
}  // namespace

// Must be changed together with kNames: a count too high would make GetEnumName return null, one
// too low would hide the last names.
const int MNU_CUtil::m_nbTypes[NB_TAG_TYPES] = {5, 7, 11, 3, 4, 5, 10, 3, 3, 2, 2};

int MNU_CUtil::GetEnumCount(int eTagType) { return ValidIndex(eTagType) ? m_nbTypes[eTagType] : 0; }

const char* MNU_CUtil::GetEnumName(int eTagType, int eType) {
    if (!ValidIndex(eTagType)) return "";
    bool ok = eType >= 0 && eType < m_nbTypes[eTagType];
    MNU_ASSERT_TEXT(ok, "eType >=0 && eType < m_nbTypes[eTagType]", kFile);
    return ok ? kNames[eTagType][eType] : "";
}

int MNU_CUtil::ParseEnum(int eTagType, const char* text) {
    if (!ValidIndex(eTagType)) return -1;
    // The tag type picks the row, so the same word can give different values: "left" is 0 in the
    // row starting with "LEFT" and 2 in the one starting with "UP".
    for (int i = 0; i < m_nbTypes[eTagType]; ++i) {
        if (EqualNoCase(kNames[eTagType][i], text)) return i;
    }
    MNU_ASSERT_TEXT(false, "false", kFile);
    return -1;
}

bool MNU_CUtil::IsFocusable(const MNU_CElement* pElement) {
    MNU_ASSERT(pElement, kFile);
    if (!pElement || !pElement->GetWidget()) return false;
    return Classify(pElement->GetWidget()->GetType(), [](int t) {
               return t == MNU_WT_BUTTONINST || t == MNU_WT_CHECKBOXINST || t == MNU_WT_RADIOBUTTONINST ||
                      t == MNU_WT_EDITBOX || t == MNU_WT_LIST || t == MNU_WT_SLIDER;
           }) == 1;
}

bool MNU_CUtil::IsRadioButton(const MNU_CElement* pElement) {
    MNU_ASSERT(pElement, kFile);
    if (!pElement || !pElement->GetWidget()) return false;
    return Classify(pElement->GetWidget()->GetType(), [](int t) { return t == MNU_WT_RADIOBUTTONINST; }) == 1;
}

bool MNU_CUtil::IsRectState(int eWidgetType) {
    return Classify(eWidgetType, [](int t) {
               return t == MNU_WT_IMAGE || t == MNU_WT_TEXT || t == MNU_WT_PLACEHOLDER;
           }) == 1;
}

MNU_CElement* MNU_CUtil::FindElement(const MNU_CArea* pPage, const char* name) {
    if (!pPage) return nullptr;
    for (MNU_CElement* e : pPage->GetElements()) {
        // With duplicate names the first element in the list wins.
        if (EqualNoCase(e->GetName(), name)) return e;
    }
    return nullptr;
}

MNU_CArea* MNU_CUtil::FindPage(const MNU_CPackage* pPackage, const char* name) {
    if (!pPackage) return nullptr;
    for (MNU_CArea* tag : pPackage->GetTags()) {
        // Compares the name alone, so the result can be a tag of another kind than a page.
        if (EqualNoCase(tag->GetName(), name)) return tag;
    }
    return nullptr;
}

MNU_CMaterial* MNU_CUtil::FindMaterial(const MNU_CPackage* pPackage, const char* name) {
    if (!pPackage) return nullptr;
    for (MNU_CMaterial* m : pPackage->GetMaterials()) {
        if (EqualNoCase(m->GetName(), name)) return m;
    }
    return nullptr;
}

void MNU_CUtil::ResolveNeighbors(MNU_CPage* pPage) {
    MNU_ASSERT(pPage, kFile);
    if (!pPage) return;
    // Run this once the page has all its elements, since names are looked up among those present.
    // An empty or unknown name, or one of an element that cannot take the focus, leaves null for
    // that direction.
    for (MNU_CElement* e : pPage->GetElements()) {
        auto* f = dynamic_cast<MNU_CFocusable*>(e);
        if (!f) continue;
        for (int d = 0; d < 4; ++d) {
            const char* name = f->GetNeighborName(d);
            // Only focusable elements can take the focus a move hands on.
            f->m_Neighbors[d] = name[0] ? dynamic_cast<MNU_CFocusable*>(FindElement(pPage, name)) : nullptr;
        }
    }
}

void MNU_CUtil::SetDefaultFocus(MNU_CPage* pPage) {
    MNU_ASSERT(pPage, kFile);
    if (!pPage) return;
    pPage->m_pFocused = nullptr;
    MNU_CFocusable* first_enabled = nullptr;
    for (MNU_CElement* e : pPage->GetElements()) {
        auto* f = dynamic_cast<MNU_CFocusable*>(e);
        if (!f || !f->IsEnabled()) continue;
        // Remembered as the fallback: if the only default element is disabled, the first enabled
        // one gets the focus. With none enabled, the page is left without a focused element.
        if (!first_enabled) first_enabled = f;
        if (f->IsDefault()) {
            pPage->m_pFocused = f;
            break;
        }
    }
    if (!pPage->m_pFocused) pPage->m_pFocused = first_enabled;
    MNU_CFocusable* chosen = pPage->m_pFocused;
    if (!chosen) return;
    // Others give up the focus before the chosen one gets it, so no two enabled elements hold it
    // together.
    for (MNU_CElement* e : pPage->GetElements()) {
        auto* f = dynamic_cast<MNU_CFocusable*>(e);
        if (f && f != chosen && f->IsEnabled() && f->HasFocus()) f->KillFocus();
    }
    chosen->SetFocus();
}

void MNU_CopyName(char* dst, unsigned size, const char* src) {
    if (size == 0) return;
    size_t n = src ? std::strlen(src) : 0;
    // Leaves room for the terminator: with size 8, "Settings" is cut to "Setting". A null source
    // gives an empty name, and size 0 writes nothing.
    if (n >= size) n = size - 1;
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}
