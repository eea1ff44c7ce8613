#pragma once
// A texture with its blend operation and region, as a package names it. The
// engine's material loads the texture; this one only keeps what the package
// says.

#include <cstdint>
#include <string>

#include "Menus/Common/MNU_Util.h"
#include "Menus/Common/MNU_Visitor.h"

class MNU_CMaterial : public MNU_CObject {
public:
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitMaterial(this); }
    // An empty name is refused after the assertion.
    void SetName(const char* name);
    const char* GetName() const { return m_szName; }
    void SetBlendOp(int32_t value) { m_BlendOp = static_cast<uint8_t>(value); }

    // Loads the texture of root path + file name (no separator between).
    virtual void LoadTexture(MNU_CPackage* pPackage, const std::string& root_path, const std::string& file_name);
    // Lets go of `previous`'s texture when holding it, then takes a shared
    // reference to `source`'s texture when holding none.
    virtual void ShareTexture(MNU_CMaterial* /*pSource*/, MNU_CMaterial* /*pPrevious*/) {}
    // The texture's size; 0 x 0 without one.
    virtual void GetSize(int16_t& w, int16_t& h) const { w = h = 0; }
    // The region as texture coordinates over the texture size (all 0
    // without a texture).
    void GetRegionCoords(float& tu0, float& tv0, float& dtu, float& dtv) const;

    uint8_t m_BlendOp = 2;
    std::string m_TexturePath;
    bool m_bHasRegion = false;
    int32_t m_Region[4] = {0, 0, 0, 0};  // left, right, top, bottom in texels

private:
    char m_szName[32] = {};
};
