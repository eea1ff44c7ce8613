#pragma once
// Fonts as the menu packages name them, shared through the font server with
// reference counts. Glyph loading and text layout come with the pixmap fonts;
// a font here knows its kind, its name and where it was asked to load from.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Extern/zelko/engine/common/MNU_Singleton.h"
#include "Menus/Common/MNU_Util.h"

class MNU_CVisitor;

class FNT_CFont {
public:
    static constexpr unsigned MAX_NAME = 64;
    static constexpr unsigned MAX_NAME_STRLEN = MAX_NAME;
    explicit FNT_CFont(int kind) : m_eKind(kind) {}
    virtual ~FNT_CFont() = default;
    virtual void Accept(MNU_CVisitor* pVisitor);
    // Loads the font of `name` from the folder `path`; false when it cannot.
    virtual bool Load(const std::string& path, const char* name) {
        m_LoadPath = path;
        SetName(name);
        return true;
    }
    // Draws `length` characters at (x, y), y upwards from the bottom of the
    // menu space.
    virtual void DrawText(const char16_t* /*text*/, int /*x*/, int /*y*/, float /*scale*/, uint32_t /*colour*/,
                          bool /*bold*/, bool /*italic*/, bool /*underlined*/, int /*length*/) {}
    // Advance of one character in font pixels.
    virtual int GlyphWidth(char16_t /*c*/) const { return 0; }
    // Advances up to the first character below 32, or the end.
    virtual int TextWidth(const char16_t* /*text*/) const { return 0; }
    virtual bool IsScalable() const { return false; }
    // A name longer than 64 characters is cut after the assertion.
    void SetName(const char* name);
    const char* GetName() const { return m_szName; }
    int GetKind() const { return m_eKind; }
    // The nominal glyph height in font pixels.
    uint8_t GetFontSize() const { return m_FontSize; }

    int32_t m_nRefs = 0;
    std::string m_LoadPath;
    uint8_t m_FontSize = 0;

private:
    int m_eKind;
    char m_szName[MAX_NAME + 1] = {};
};

class FNT_CExternalFont : public FNT_CFont {
public:
    FNT_CExternalFont() : FNT_CFont(FNT_EXTERNAL) {}
    void Accept(MNU_CVisitor* pVisitor) override;
    // This kind of font is never loaded here.
    bool Load(const std::string&, const char*) override { return false; }
    uint8_t m_Size = 0;
    int32_t m_OffsetY = 0;
};

// One glyph of codes 32 to 255, texels.
struct FNT_SGlyph {
    uint16_t code = 0;
    uint8_t width = 0, height = 0;
    int8_t x_offset = 0, y_offset = 0;
    uint8_t advance = 0;
    float tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0;
};

// Fonts drawn glyph by glyph from a table of the codes 32 to 255. Other
// codes (a TAB, or a character beyond 255 in a localised text) have no
// glyph: they are 0 wide and drawn as nothing.
class FNT_CGlyphFont : public FNT_CFont {
public:
    static constexpr int FIRST_CODE = 32;
    static constexpr int NB_GLYPHS = 224;
    using FNT_CFont::FNT_CFont;
    int GlyphWidth(char16_t c) const override;
    int TextWidth(const char16_t* text) const override;
    // The glyph of a code, none outside 32..255.
    const FNT_SGlyph* FindGlyph(char16_t c) const;

    FNT_SGlyph m_Glyphs[NB_GLYPHS];
    int32_t m_Unused[2] = {0, 0};
};

class FNT_CPixmapFont : public FNT_CGlyphFont {
public:
    FNT_CPixmapFont() : FNT_CGlyphFont(FNT_PIXMAP) {}
    bool IsScalable() const override { return true; }

    uint16_t m_AtlasWidth = 0, m_AtlasHeight = 0;
    std::vector<uint8_t> m_Pixels;
};

// The font maker the engine installs: a new font of a kind, or none.
class FNT_CFontFactory {
public:
    virtual ~FNT_CFontFactory() = default;
    virtual FNT_CFont* CreateFont(int kind) = 0;
};

class FNT_CFontServer : public MNU_Singleton<FNT_CFontServer> {
public:
    explicit FNT_CFontServer(FNT_CFontFactory* pFactory) : m_pFactory(pFactory) {}
    ~FNT_CFontServer();
    // Takes ownership of the factory.
    static void Create(FNT_CFontFactory* pFactory) { CreateInstance(new FNT_CFontServer(pFactory)); }
    static void Destroy() { DestroyInstance(); }

    // The path must end with a backslash.
    void SetFontPath(const std::string& path);
    const std::string& GetFontPath() const { return m_FontPath; }
    // A new font from the maker (not registered), or none.
    FNT_CFont* MakeFont(int kind) { return m_pFactory ? m_pFactory->CreateFont(kind) : nullptr; }
    // The loaded font whose stored name is `name` with one more reference,
    // else a new one of that kind loaded from the font path; none when the
    // maker makes none or it does not load.
    FNT_CFont* GetFont(const char* name, int kind = FNT_PIXMAP);
    FNT_CFont* FindFont(const char* name);
    FNT_CFont* CreateFont(const char* name, int kind);
    // One reference less; the last one destroys the font.
    void ReleaseFont(FNT_CFont* pFont);
    size_t GetFontCount() const { return m_Fonts.size(); }

private:
    std::unique_ptr<FNT_CFontFactory> m_pFactory;
    std::string m_FontPath;
    std::vector<FNT_CFont*> m_Fonts;  // owned
};
