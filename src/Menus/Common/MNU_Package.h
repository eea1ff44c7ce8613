#pragma once
// One menu package: its tags, materials, fonts, font substitutes and page
// size.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Menus/Common/MNU_Area.h"

class FNT_CFont;

class MNU_CPackage : public MNU_CObject {
public:
    static constexpr unsigned MAX_NAME = 32;
    // Names given by code must fit; a longer one is cut after the assertion.
    explicit MNU_CPackage(const char* szName);
    ~MNU_CPackage() override;
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitPackage(this); }

    void SetName(const char* name) { MNU_CopyName(m_szName, sizeof m_szName, name); }
    const char* GetName() const { return m_szName; }
    const std::vector<MNU_CArea*>& GetTags() const { return m_Tags; }
    const std::vector<MNU_CMaterial*>& GetMaterials() const { return m_Materials; }
    const std::vector<FNT_CFont*>& GetFonts() const { return m_Fonts; }
    void AddTag(MNU_CArea* p) { m_Tags.push_back(p); }
    void AddMaterial(MNU_CMaterial* p) { m_Materials.push_back(p); }
    // Takes one reference of a font of the font server.
    void AddFont(FNT_CFont* p) { m_Fonts.push_back(p); }
    // An entry of the same name stays; the new substitute is then deleted.
    void AddSubstitute(const char* name, FNT_CFont* pSubstitute);
    FNT_CFont* FindSubstitute(const char* name) const;
    FNT_CFont* GetFont(const char* name) const;
    // Every material is first given the new and the old default to share
    // textures with (MNU_CMaterial::ShareTexture).
    void SetDefaultMaterial(MNU_CMaterial* pMaterial);
    MNU_CMaterial* GetDefaultMaterial() const { return m_pDefaultMaterial; }

    int16_t m_PageWidth = 640;
    int16_t m_PageHeight = 480;

private:
    char m_szName[MAX_NAME] = {};
    std::vector<MNU_CArea*> m_Tags;           // owned
    std::vector<MNU_CMaterial*> m_Materials;  // owned
    std::vector<FNT_CFont*> m_Fonts;          // references
    std::map<std::string, std::unique_ptr<FNT_CFont>> m_Substitutes;
    MNU_CMaterial* m_pDefaultMaterial = nullptr;
};
