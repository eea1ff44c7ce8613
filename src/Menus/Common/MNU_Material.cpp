/*
 * Stores a material's name and texture path and converts its texel region into texture
 * coordinates. The size comes from the virtual GetSize, so the conversion follows whatever texture
 * size a derived class reports.
 */
#include "Menus/Common/MNU_Material.h"

#include "Menus/Common/MNU_Assert.h"

namespace {
constexpr const char* kFile = ".\\Common\\MNU_Material.cpp";
}

void MNU_CMaterial::SetName(const char* name) {
    const bool named = name && name[0] != '\0';
    MNU_ASSERT_TEXT(named, "szName && szName[0] != '\\0'", kFile);
    if (named) MNU_CopyName(m_szName, sizeof m_szName, name);
}

void MNU_CMaterial::LoadTexture(MNU_CPackage*, const std::string& root_path, const std::string& file_name) {
    m_TexturePath = root_path + file_name;
}

void MNU_CMaterial::GetRegionCoords(float& tu0, float& tv0, float& dtu, float& dtv) const {
    int16_t w = 0, h = 0;
    GetSize(w, h);
    if (w <= 0 || h <= 0) {
        tu0 = tv0 = dtu = dtv = 0.0f;
        return;
    }
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // On a 256 x 128 texture, region {64, 128, 32, 96} gives tu0 0.25, tv0 0.25, dtu 0.25 and dtv
    // 0.5.
    tu0 = static_cast<float>(m_Region[0]) / fw;
    tv0 = static_cast<float>(m_Region[2]) / fh;
    dtu = static_cast<float>(m_Region[1] - m_Region[0]) / fw;
    dtv = static_cast<float>(m_Region[3] - m_Region[2]) / fh;
}
