#pragma once
// The menu library's named enumerations and its lookups over pages and
// packages.

#include <cstdint>

class MNU_CElement;
class MNU_CArea;
class MNU_CPackage;
class MNU_CMaterial;
class MNU_CPage;

enum MNU_eEnumeration {
    MNU_ENUM_TAG_TYPE,
    MNU_ENUM_INTERPOLATION,
    MNU_ENUM_WIDGET_TYPE,
    MNU_ENUM_ALIGNMENT,
    MNU_ENUM_DIRECTION,
    MNU_ENUM_FOCUS_STATE,
    MNU_ENUM_CHECK_STATE,
    MNU_ENUM_FRAME_ACTION,
    MNU_ENUM_FONT_KIND,
    MNU_ENUM_HEADER_FOOTER_POS,
    MNU_ENUM_ORIENTATION,
    NB_TAG_TYPES
};

enum MNU_eTagType { MNU_TAG_PAGE, MNU_TAG_AREA, MNU_TAG_BUTTON, MNU_TAG_CHECKBOX, MNU_TAG_CURSOR };
enum MNU_eInterpolation { E_NONE, E_LINEAR, E_SQUARE, E_ROOT, E_SIN, E_CIRCLE, E_CIRCLEDECEL, E_NB_INTERPOLATIONS };
enum MNU_eWidgetType {
    MNU_WT_AREAINST,
    MNU_WT_BUTTONINST,
    MNU_WT_CHECKBOXINST,
    MNU_WT_RADIOBUTTONINST,
    MNU_WT_IMAGE,
    MNU_WT_MOVIE,
    MNU_WT_TEXT,
    MNU_WT_EDITBOX,
    MNU_WT_LIST,
    MNU_WT_PLACEHOLDER,
    MNU_WT_SLIDER
};
enum MNU_eAlignment { MNU_ALIGN_LEFT, MNU_ALIGN_CENTER, MNU_ALIGN_RIGHT };
enum MNU_eFrameAction { MNU_FA_GOTOFRAME, MNU_FA_STOP, MNU_FA_CONTINUE };
enum MNU_eDirection { MNU_DIR_UP, MNU_DIR_DOWN, MNU_DIR_LEFT, MNU_DIR_RIGHT };
enum FNT_eFontKind { FNT_PIXMAP, FNT_VECTOR, FNT_EXTERNAL };

class MNU_CUtil {
public:
    static const char* GetEnumName(int eTagType, int eType);
    // The value whose name equals `text` without regard to case; -1 (after
    // the assertion) for a name the enumeration lacks.
    static int ParseEnum(int eTagType, const char* text);
    static int GetEnumCount(int eTagType);

    static bool IsFocusable(const MNU_CElement* pElement);
    static bool IsRadioButton(const MNU_CElement* pElement);
    static bool IsRectState(int eWidgetType);

    static MNU_CElement* FindElement(const MNU_CArea* pPage, const char* name);
    static MNU_CArea* FindPage(const MNU_CPackage* pPackage, const char* name);
    static MNU_CMaterial* FindMaterial(const MNU_CPackage* pPackage, const char* name);

    // Neighbour names of the page's focusable elements to element pointers.
    static void ResolveNeighbors(MNU_CPage* pPage);
    // Focuses the first default enabled element, else the first enabled one.
    static void SetDefaultFocus(MNU_CPage* pPage);

private:
    static const int m_nbTypes[NB_TAG_TYPES];
};

// Copies `src` into a fixed field of `size` characters, cut to fit with its
// terminator.
void MNU_CopyName(char* dst, unsigned size, const char* src);
