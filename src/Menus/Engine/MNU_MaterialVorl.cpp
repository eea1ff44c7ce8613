/*
 * Gives menu materials their textures and draws menu images with them. A material asks the texture
 * manager for a texture by file name and reads the file only when none is found. Each material
 * releases the handle it holds, on reload and on destruction. An image's Draw combines the
 * material, the display stack's current state and the page scale into one renderer call.
 */
#include "Menus/Engine/MNU_MaterialVorl.h"

#include <cmath>
#include <vector>

#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_Util.h"
#include "Menus/Engine/MNU_Renderer.h"
#include "PCShell/PClog.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"

MNU_CMaterialVorl::~MNU_CMaterialVorl() { Release(); }

void MNU_CMaterialVorl::Release() {
    if (m_hTexture) MNU_gst_Renderer.pfn_ReleaseTexture(m_hTexture);
    m_hTexture = nullptr;
}

void MNU_CMaterialVorl::LoadTexture(MNU_CPackage* pPackage, const std::string& root_path,
                                    const std::string& file_name) {
    MNU_CMaterial::LoadTexture(pPackage, root_path, file_name);
    std::string path = root_path + file_name;
    // Stored before the checks, because the error messages below print it.
    MNU_CopyName(m_szPath, sizeof m_szPath, path.c_str());
    Release();
    // The package names the file: it may not lead out of the game folder.
    if (!MNU_IsSafeDataPath(path.c_str())) {
        PC_LogPrintf("[Error] MNU_CMaterialVorl::LoadTexture() - Unable to load '%s'\n", m_szPath);
        return;
    }
    // The key is the file name without root_path, so files of the same name under different roots
    // share one texture.
    if ((m_hTexture = MNU_gst_Renderer.pfn_FindNamedTexture(file_name.c_str()))) return;
    std::vector<uint8_t> bytes;
    if (MNU_ReadMenuFile(path.c_str(), "[Error] MNU_CMaterialVorl::LoadFileFromDisk() - Texture file", bytes)) {
        m_hTexture = MNU_gst_Renderer.pfn_CreateTextureFromMemory(file_name.c_str(), bytes.data(),
                                                                  static_cast<uint32_t>(bytes.size()), 2);
        // The texture manager keeps a record of a failed image too; a
        // material holds only a texture that was made.
        if (m_hTexture && !m_hTexture->p_Texture) Release();
    }
    if (!m_hTexture) PC_LogPrintf("[Error] MNU_CMaterialVorl::LoadTexture() - Unable to load '%s'\n", m_szPath);
}

// Replaces a texture taken over from pPrevious with the one pSource holds. If this and pPrevious
// hold A and pSource holds B, A is released and B looked up; a material with a texture of its own,
// C, keeps it. Null arguments, or materials of another class, fail the casts and count as having
// no texture.
void MNU_CMaterialVorl::ShareTexture(MNU_CMaterial* pSource, MNU_CMaterial* pPrevious) {
    auto* previous = dynamic_cast<MNU_CMaterialVorl*>(pPrevious);
    if (previous && pSource != this && m_hTexture && m_hTexture == previous->m_hTexture) Release();
    auto* source = dynamic_cast<MNU_CMaterialVorl*>(pSource);
    if (!m_hTexture && source && source->m_hTexture) {
        m_hTexture = MNU_gst_Renderer.pfn_FindNamedTexture(source->m_hTexture->s_Name.c_str());
    }
}

void MNU_CMaterialVorl::GetSize(int16_t& w, int16_t& h) const {
    w = m_hTexture ? static_cast<int16_t>(m_hTexture->l_Width) : 0;
    h = m_hTexture ? static_cast<int16_t>(m_hTexture->l_Height) : 0;
}

// Values above 5 are treated like 1 and give 4.
uint32_t MNU_BlendMode(uint8_t blend_op) {
    switch (blend_op) {
        case 1: return 4;
        case 2: return 1;
        case 0:
        case 3:
        case 4:
        case 5: return 0;
        default: return 4;
    }
}

void MNU_CImageVorl::SetRect(float x, float y, float width, float height) {
    m_bOwnRect = true;
    m_fX = x, m_fY = y, m_fWidth = width, m_fHeight = height;
}

void MNU_CImageVorl::Draw() {
    // The override replaces the whole material, so its region and blend operation are used as well
    // as its texture.
    MNU_CMaterial* material = MNU_CDisplayStack::m_pMaterialOverride ? MNU_CDisplayStack::m_pMaterialOverride
                                                                     : m_pMaterial;
    auto* engine = dynamic_cast<MNU_CMaterialVorl*>(material);
    if (!engine || !engine->GetTexture()) return;
    MNU_CImageData placed;
    MNU_CDisplayStack::Apply(placed, *GetImageData());
    float tu0, tv0, dtu, dtv;
    engine->GetRegionCoords(tu0, tv0, dtu, dtv);
    tu0 += placed.m_fOffsetU;
    tv0 += placed.m_fOffsetV;
    // Tiling stretches the range from the shifted start: tu0 0.35, dtu 0.5 and tiling 2 give tu1
    // 1.35.
    const float tu1 = tu0 + dtu * placed.m_fTilingU;
    const float tv1 = tv0 + dtv * placed.m_fTilingV;
    const float sx = MNU_ScaleX(), sy = MNU_ScaleY();
    float left, top, right, bottom;
    // The image's own rectangle bypasses the placed one, but colours, tiling and rotation still
    // come from placed.
    if (m_bOwnRect) {
        left = m_fX, top = m_fY, right = m_fX + m_fWidth, bottom = m_fY + m_fHeight;
    } else {
        left = placed.m_Rect.left, top = placed.m_Rect.top, right = placed.m_Rect.right,
        bottom = placed.m_Rect.bottom;
    }
    // The half-pixel convention of screen quads: the renderer maps it.
    const float x0 = std::floor(sx * left) - 0.5f, y0 = std::floor(sy * top) - 0.5f;
    // Rounding outwards covers every pixel touched: scaled edges 10.3 and 18.2 become 9.5 and
    // 18.5. The rotation below is converted from degrees to radians.
    const float x1 = std::ceil(sx * right) - 0.5f, y1 = std::ceil(sy * bottom) - 0.5f;
    const uint32_t* c = placed.m_Colors;
    MNU_gst_Renderer.pfn_DrawQuads2D(x0, y0, x1, y1, tu0, tv0, tu1, tv1, c[0], c[1], c[2], c[3],
                                     placed.GetRotation() * 0.017453292f, MNU_BlendMode(engine->m_BlendOp),
                                     engine->GetTexture());
}
