#pragma once
// Widgets: what an element draws and what answers its input. The widgets
// that need the renderer (images, texts) draw nothing here; the engine side
// supplies the drawing ones through the widget factory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Menus/Common/MNU_ElementData.h"
#include "Menus/Common/MNU_Material.h"
#include "Menus/Common/MNU_Util.h"

class MNU_CArea;
class MNU_CElement;
class MNU_CPackage;
class FNT_CFont;

// A key: code 0 carries a printable character; the other codes are 8, 13,
// 27, 32-40 and 127 with character 0.
struct MNU_tdst_KeyEvent {
    uint32_t ul_Key;
    uint16_t uw_Char;
};
// A pointer event in menu units: for a press or release the button (1 first,
// 2 second), for a move the held buttons (bit 0 first, bit 1 second).
struct MNU_tdst_PointerEvent {
    uint32_t ul_Buttons;
    int16_t w_X;
    int16_t w_Y;
};

// The names a link is written with, until the link solver resolves them.
struct MNU_CLink {
    std::string m_AreaName;
    std::string m_PackageName;
};

// A reference to a tag, possibly of another package.
class MNU_CAreaLink {
public:
    MNU_CAreaLink() : m_pLinkTags(std::make_unique<MNU_CLink>()) {}
    MNU_CLink* GetLinkTags() const { return m_pLinkTags.get(); }
    void ReleaseLinkTags() { m_pLinkTags.reset(); }

    MNU_CArea* m_pTarget = nullptr;
    MNU_CPackage* m_pPackage = nullptr;

private:
    std::unique_ptr<MNU_CLink> m_pLinkTags;
};

class MNU_CWidget : public MNU_CObject {
public:
    explicit MNU_CWidget(MNU_CElementData* pData) : m_pData(pData) {}
    void Accept(MNU_CVisitor*) override {}
    virtual void Draw() = 0;
    virtual int GetType() const = 0;
    // Rectangle widget types give their data's rectangle; others leave `rect`.
    virtual void GetRect(MNU_SRect& rect) const;
    virtual void Update(float) {}
    // Input: each runs the element's focus handlers; true means handled.
    virtual bool OnKeyDown(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event);
    virtual bool OnKeyUp(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event);
    virtual bool OnPointerDown(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event);
    virtual bool OnPointerUp(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event);
    virtual bool OnDoubleClick(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event);
    virtual bool OnPointerMove(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event);
    virtual bool OnPointerEnter(MNU_CElement* pElement);
    virtual bool OnPointerLeave(MNU_CElement* pElement);
    virtual void OnStateChanged(MNU_CElement*) {}
    virtual bool CapturesPointer() const { return false; }
    // Where the pointer goes when keyboard navigation focuses the widget.
    virtual void GetHotPoint(int16_t& x, int16_t& y) const;

    MNU_CElementData* GetData() const { return m_pData.get(); }

protected:
    std::unique_ptr<MNU_CElementData> m_pData;
};

class MNU_CImage : public MNU_CWidget {
public:
    MNU_CImage() : MNU_CWidget(new MNU_CImageData) {}
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitImage(this); }
    void Draw() override {}
    int GetType() const override { return MNU_WT_IMAGE; }
    MNU_CImageData* GetImageData() const { return static_cast<MNU_CImageData*>(m_pData.get()); }

    MNU_CMaterial* m_pMaterial = nullptr;
};

class MNU_CPlaceholder : public MNU_CWidget {
public:
    MNU_CPlaceholder() : MNU_CWidget(new MNU_CRectData) {}
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitPlaceholder(this); }
    void Draw() override {}
    int GetType() const override { return MNU_WT_PLACEHOLDER; }
};

// Text in a font of the package: wrapped, cut with an ellipsis, aligned and
// clipped to its rectangle, or sizing the rectangle to itself.
class MNU_CText : public MNU_CWidget {
public:
    MNU_CText() : MNU_CWidget(new MNU_CTextData) {}
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitText(this); }
    void Draw() override;
    int GetType() const override { return MNU_WT_TEXT; }
    void GetRect(MNU_SRect& rect) const override;
    MNU_CTextData* GetTextData() const { return static_cast<MNU_CTextData*>(m_pData.get()); }
    void SetString(const std::u16string& s) { m_String = s; }
    const std::u16string& GetString() const { return m_String; }

    // The text shown: a button instance's label while it draws, else ours.
    const std::u16string& GetTextUsed() const;
    // Font pixels to menu units: the text height over the font size for
    // scalable fonts, else 1.
    float GetScale(const MNU_CTextData& data) const;
    static int CountLines(const std::u16string& text);
    // Both edit `text` and give its line count.
    int Wrap(std::u16string& text, const MNU_CTextData& data) const;
    int Ellipsize(std::u16string& text, const MNU_CTextData& data) const;
    // Horizontal offset of the line starting at `line` within the rectangle.
    int AlignOffset(const char16_t* line, const MNU_CTextData& data) const;
    void GetExtent(MNU_SRect& rect) const;

    FNT_CFont* m_pFont = nullptr;
    int32_t m_eAlignment = 0;
    bool m_bBold = false, m_bItalics = false, m_bUnderlined = false;
    bool m_bWrapping = false, m_bClipping = false, m_bEllipsis = false, m_bAutosized = false;
    bool m_bLastLineDrawn = false;  // the last line drawn was the block's last
    bool m_bOverflow = false;       // the block reached the bottom of its rectangle

private:
    int Layout(std::u16string& text, const MNU_CTextData& data) const;
    std::u16string m_String = u"New text";
};

class MNU_CAreaInstance : public MNU_CWidget {
public:
    MNU_CAreaInstance() : MNU_CWidget(new MNU_CPositionData) {}
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitAreaInstance(this); }
    void Draw() override;
    int GetType() const override { return MNU_WT_AREAINST; }
    void GetRect(MNU_SRect& rect) const override;
    void Update(float t) override;

    bool m_bSynchronized = false;
    MNU_CAreaLink m_Link;
};

class MNU_CButtonInstance : public MNU_CAreaInstance {
public:
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitButtonInstance(this); }
    int GetType() const override { return MNU_WT_BUTTONINST; }
    // Poses the template at this instance's time and draws it here, its
    // texts showing the label and its images the material.
    void Draw() override;
    void GetRect(MNU_SRect& rect) const override;
    void OnStateChanged(MNU_CElement* pFocusable) override;
    // Arrows move the focus; 13 and 128 activate on release, 27, 129 and
    // 133 cancel; presses and hover set the element's state. Without
    // handles-input only the element's handlers hear of the event.
    bool OnKeyDown(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) override;
    bool OnKeyUp(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) override;
    bool OnPointerDown(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) override;
    bool OnPointerUp(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) override;
    bool OnPointerEnter(MNU_CElement* pElement) override;
    bool OnPointerLeave(MNU_CElement* pElement) override;
    void SetLabel(const std::u16string& s) { m_Label = s; }
    const std::u16string& GetLabel() const { return m_Label; }

    float m_fTime = 0.0f;
    MNU_CMaterial* m_pMaterial = nullptr;
    bool m_bHandlesInput = true;

private:
    std::u16string m_Label;
};

class MNU_CCheckBoxInstance : public MNU_CButtonInstance {
public:
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitCheckBoxInstance(this); }
    int GetType() const override { return MNU_WT_CHECKBOXINST; }
};

class MNU_CRadioButtonInstance : public MNU_CCheckBoxInstance {
public:
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitRadioButtonInstance(this); }
    int GetType() const override { return MNU_WT_RADIOBUTTONINST; }
};

// One line of typed text, drawn through a field template whose first text
// shows it and a cursor area placed at the text cursor. Editing runs from
// gaining the focus to Return (commit), Escape (restore) or leaving.
class MNU_CEditBox : public MNU_CWidget {
public:
    MNU_CEditBox() : MNU_CWidget(new MNU_CPositionData) {}
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitEditBox(this); }
    void Draw() override;
    int GetType() const override { return MNU_WT_EDITBOX; }
    void GetRect(MNU_SRect& rect) const override;
    void Update(float t) override;
    bool OnKeyDown(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) override;
    bool OnKeyUp(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) override;
    bool OnPointerDown(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) override;
    bool OnPointerUp(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) override;
    bool OnPointerMove(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) override;
    bool OnPointerEnter(MNU_CElement* pElement) override;
    bool OnPointerLeave(MNU_CElement* pElement) override;
    void OnStateChanged(MNU_CElement* pFocusable) override;

    // Keeps at most the limit's characters; the cursor goes to the end.
    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_strText; }

    int16_t m_Limit = 0;
    int16_t m_iCursor = 0;
    bool m_isEditing = false;
    float m_fStateTime = 0.0f;
    float m_fLastTime = 0.0f;
    std::u16string m_strBackup;
    MNU_CAreaLink m_FieldLink, m_CursorLink;

private:
    MNU_CText* FieldText(MNU_CElement** pElement = nullptr) const;
    void EndEdit();
    std::u16string m_strText;
};

// One entry of a list: its label, a value for the page that filled it, and
// the texts (and images) of the template elements named like its columns.
struct MenuListColumn {
    std::u16string m_Text;
    MNU_CMaterial* m_pMaterial = nullptr;
};
struct MenuListEntry {
    std::u16string m_Label;
    uint32_t m_UserValue = 0;
    std::vector<MenuListColumn> m_Columns;
};

// A scrolling selection: a fixed number of slots drawn by repeating an item
// template, with an optional header (scrolls back) and footer (scrolls on).
// Parts under the pointer: an entry index, PART_HEADER, PART_FOOTER or -1.
class MNU_CList : public MNU_CWidget {
public:
    enum { PART_NONE = -1, PART_HEADER = -2, PART_FOOTER = -3 };
    struct Metrics {
        int32_t m_iDrawCount = 0;
        int32_t m_iFirstItem = 0;
    };

    MNU_CList(bool interactive, bool show_current, bool show_unfocused, bool centred)
        : MNU_CWidget(new MNU_CPositionData),
          m_bInteractive(interactive),
          m_bShowCurrent(show_current),
          m_bShowUnfocused(show_unfocused),
          m_bCentred(centred) {}
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitList(this); }
    void Draw() override;
    int GetType() const override { return MNU_WT_LIST; }
    void GetRect(MNU_SRect& rect) const override;
    void GetHotPoint(int16_t& x, int16_t& y) const override;
    bool OnKeyDown(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) override;
    bool OnKeyUp(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) override;
    bool OnPointerDown(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) override;
    bool OnPointerUp(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) override;
    bool OnPointerMove(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) override;
    bool OnPointerLeave(MNU_CElement* pElement) override;
    void OnStateChanged(MNU_CElement* pFocusable) override;

    // The index of the column of this name, appended when new.
    int AddColumn(const char* szElementName);
    // Indices out of range are refused after the assertion.
    void SetItemColumn(int iItemIndex, int iColumnIndex, const char16_t* szLabel);
    void ClearItems();
    int PartAt(int16_t x, int16_t y) const;
    int ItemAt(int16_t x, int16_t y) const;
    // Each answers whether the current entry changed.
    bool SelectPrevious();
    bool SelectNext();
    bool SelectFirst();
    bool SelectLast();
    // Places the header, the slots and the footer and picks the first entry
    // shown; the draw and every query run it first.
    void Layout() const;

    bool m_bInteractive, m_bShowCurrent, m_bShowUnfocused, m_bCentred;
    bool m_bFocused = false;
    int32_t m_ButtonCount = 0;
    int32_t m_eHeaderFooterPos = 0;
    int32_t m_iCurrent = -1;
    int32_t m_iPressed = PART_NONE, m_iHovered = PART_NONE;
    std::vector<MenuListEntry> m_Items;
    std::vector<std::string> m_ColumnNames;
    mutable MNU_SRect m_HeaderRect{}, m_ItemsRect{}, m_FooterRect{};
    mutable Metrics m_metrics;
    // Set while laying out: a package may name the list (or a list that
    // names it) as its own header, slot or footer template.
    mutable bool m_bInLayout = false;
    MNU_CAreaLink m_ItemLink, m_HeaderLink, m_FooterLink;

private:
    int Last() const { return static_cast<int>(m_Items.size()) - 1; }
    void DrawEntry(int iIndex, int iSlot) const;
};

class MNU_CSlider : public MNU_CWidget {
public:
    enum : uint8_t { F_FOCUSED = 0x01, F_ENABLED = 0x02, F_DRAGGING = 0x04, F_WHOLE = 0x08 };
    enum { PART_NONE, PART_DECREMENT, PART_INCREMENT, PART_HANDLE, PART_TRACK };

    MNU_CSlider() : MNU_CWidget(new MNU_CPositionData) {}
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitSlider(this); }
    void Draw() override;
    int GetType() const override { return MNU_WT_SLIDER; }
    void GetRect(MNU_SRect& rect) const override;
    void GetHotPoint(int16_t& x, int16_t& y) const override;
    bool CapturesPointer() const override { return (m_Flags & F_DRAGGING) != 0; }
    bool OnKeyDown(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) override;
    bool OnKeyUp(MNU_CElement* pElement, const MNU_tdst_KeyEvent& event) override;
    bool OnPointerDown(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) override;
    bool OnPointerUp(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) override;
    bool OnPointerMove(MNU_CElement* pElement, const MNU_tdst_PointerEvent& event) override;
    bool OnPointerLeave(MNU_CElement* pElement) override;
    void OnStateChanged(MNU_CElement* pFocusable) override;

    // A range that is not positive is refused after the assertion and the
    // old one kept (a division by it would follow).
    void SetRange(int32_t lo, int32_t hi);
    bool CanIncrease() const;
    bool CanDecrease() const;
    void Increase();
    void Decrease();
    int PartAt(int16_t x, int16_t y) const;
    // Places the four parts (also run by drawing and the rectangle queries).
    void Layout() const;

    int32_t m_RangeMin = 0, m_RangeMax = 10;
    float m_fValue = 0.0f;
    int32_t m_Margin = 0;
    int32_t m_eOrientation = 0;
    int32_t m_iPressed = PART_NONE, m_iHovered = PART_NONE;
    uint8_t m_Flags = F_ENABLED | F_WHOLE;
    mutable MNU_SRect m_DecrementRect, m_IncrementRect, m_HandleRect, m_TrackRect;
    MNU_CAreaLink m_HeaderLink, m_FooterLink, m_HandleLink, m_SurfaceLink;

private:
    int Rounded() const { return static_cast<int>(m_fValue + 0.5f); }
    void FollowPointer(int16_t x, int16_t y);
    void ShowStates() const;
};
