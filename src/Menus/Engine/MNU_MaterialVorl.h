#pragma once
// The engine's menu material and image: textures come from the texture
// manager, shared by file name; images draw as one scaled, coloured quad.

#include <cstdint>

#include "Menus/Common/MNU_Widget.h"

struct PCNamedTexture;

class MNU_CMaterialVorl : public MNU_CMaterial {
public:
    ~MNU_CMaterialVorl() override;
    void LoadTexture(MNU_CPackage* pPackage, const std::string& root_path, const std::string& file_name) override;
    void ShareTexture(MNU_CMaterial* pSource, MNU_CMaterial* pPrevious) override;
    void GetSize(int16_t& w, int16_t& h) const override;
    PCNamedTexture* GetTexture() const { return m_hTexture; }
    const char* GetPath() const { return m_szPath; }

private:
    void Release();
    char m_szPath[256] = {};
    PCNamedTexture* m_hTexture = nullptr;
};

class MNU_CImageVorl : public MNU_CImage {
public:
    void Draw() override;
    // Places the image by its own rectangle (menu units) from now on.
    void SetRect(float x, float y, float width, float height);

    bool m_bOwnRect = false;
    float m_fX = 0.0f, m_fY = 0.0f, m_fWidth = 0.0f, m_fHeight = 0.0f;
};

// The renderer's blend mode for a material's blend operation.
uint32_t MNU_BlendMode(uint8_t blend_op);
