#pragma once
// Builds a package from its parsed text, keyword by keyword, visiting every
// object it creates; then resolves the package's links.

#include <cstdint>
#include <list>
#include <string>

#include "Menus/Common/MNU_WidgetVisitor.h"
#include "Menus/Common/MNU_XmlReader.h"

class MNU_CLoadVisitor : public MNU_CVisitor {
public:
    MNU_CLoadVisitor(MNU_CPackage* pPackage, const char* root_path, const std::list<MNU_CPackage*>& loaded);

    // Reads and parses the package text; false when it cannot.
    virtual bool LoadFile(const char* file_name) { return LoadFileFromDisk(file_name); }
    bool LoadFileFromDisk(const char* file_name);

    void VisitPackage(MNU_CPackage* p) override;
    void VisitText(MNU_CText* p) override;
    void VisitImage(MNU_CImage* p) override;
    void VisitList(MNU_CList* p) override;
    void VisitEditBox(MNU_CEditBox* p) override;
    void VisitSlider(MNU_CSlider* p) override;
    void VisitAreaInstance(MNU_CAreaInstance* p) override;
    void VisitButtonInstance(MNU_CButtonInstance* p) override;
    void VisitCheckBoxInstance(MNU_CCheckBoxInstance* p) override;
    void VisitRadioButtonInstance(MNU_CRadioButtonInstance* p) override;
    void VisitArea(MNU_CArea* p) override;
    void VisitPage(MNU_CPage* p) override;
    void VisitButton(MNU_CButton* p) override;
    void VisitCheckBox(MNU_CCheckBox* p) override;
    void VisitCursor(MNU_CCursor* p) override;
    void VisitElement(MNU_CElement* p) override;
    void VisitKeyframe(MNU_CKeyframe* p) override;
    void VisitElementData(MNU_CElementData* p) override;
    void VisitRectData(MNU_CRectData* p) override;
    void VisitPositionData(MNU_CPositionData* p) override;
    void VisitTextData(MNU_CTextData* p) override;
    void VisitImageData(MNU_CImageData* p) override;
    void VisitFocusable(MNU_CFocusable* p) override;
    void VisitCheckable(MNU_CCheckable* p) override;
    void VisitRadioButton(MNU_CRadioButton* p) override;
    void VisitLink(MNU_CAreaLink* p) override;
    void VisitMaterial(MNU_CMaterial* p) override;
    void VisitGotoFrame(MNU_CGotoFrameAction* p) override;
    void VisitContinue(MNU_CContinueAction* p) override;
    void VisitStop(MNU_CStopAction* p) override;
    void VisitExternalFont(FNT_CExternalFont* p) override;

    MNU_CXmlReader& GetReader() { return m_xml; }
    float GetVersion() const { return m_fVersion; }
    MNU_CArea* GetLastActiveArea() const { return m_pLastActiveArea; }
    int32_t GetUnresolvedCount() const { return m_nUnresolved; }
    const std::string& GetRootPath() const { return m_RootPath; }

protected:
    MNU_CXmlReader m_xml;
    MNU_CPackage* m_pPackage;

private:
    std::string Read(const char* keyword);
    bool ReadOptional(const char* keyword, std::string& out);
    // Reads a link keyword into `link` (enters it, visits the link, leaves).
    void ReadLink(const char* keyword, MNU_CAreaLink& link, bool optional);
    int32_t ReadEnum(int enumeration, const std::string& text);
    void ReadFonts();
    void ReadFontSubstitutes();
    void ReadTimings(MNU_CButton* p, const char* const* names, int count);

    float m_fVersion = 0.0f;
    MNU_CArea* m_pLastActiveArea = nullptr;
    std::string m_RootPath;
    std::list<MNU_CPackage*> m_Loaded;
    int32_t m_nUnresolved = 0;
};

// Value syntax of package keywords, with the "C" conventions whatever the
// process locale is.
namespace mnu {
// Like atoi, wrapping beyond 32 bits.
int32_t ParseInt(const std::string& text);
// Like atof.
float ParseReal(const std::string& text);
// Up to `count` white-space separated integers (scan "%d"); the number read.
int ScanInts(const std::string& text, int32_t* out, int count);
int ScanReals(const std::string& text, float* out, int count);
// Each byte becomes the character of the same value.
std::u16string Widen(const std::string& text);
}  // namespace mnu
