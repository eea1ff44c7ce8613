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
    explicit FNT_CFont(int kind) : m_eKind(kind) {}
    virtual ~FNT_CFont() = default;
    virtual void Accept(MNU_CVisitor* pVisitor);
    // Loads the font of `name` from the folder `path`.
    virtual bool Load(const std::string& path, const char* name) {
        m_LoadPath = path;
        SetName(name);
        return true;
    }
    void SetName(const char* name) { MNU_CopyName(m_szName, sizeof m_szName, name); }
    const char* GetName() const { return m_szName; }
    int GetKind() const { return m_eKind; }

    int32_t m_nRefs = 0;
    std::string m_LoadPath;

private:
    int m_eKind;
    char m_szName[MAX_NAME + 1] = {};
};

class FNT_CExternalFont : public FNT_CFont {
public:
    FNT_CExternalFont() : FNT_CFont(FNT_EXTERNAL) {}
    void Accept(MNU_CVisitor* pVisitor) override;
    uint8_t m_Size = 0;
    int32_t m_OffsetY = 0;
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

    void SetFontPath(const std::string& path) { m_FontPath = path; }
    const std::string& GetFontPath() const { return m_FontPath; }
    // A new font from the maker (not registered), or none.
    FNT_CFont* MakeFont(int kind) { return m_pFactory ? m_pFactory->CreateFont(kind) : nullptr; }
    // The loaded font of that name with one more reference, else a new one
    // of that kind loaded from the font path; none when the maker makes none.
    FNT_CFont* GetFont(const char* name, int kind = FNT_PIXMAP);
    void ReleaseFont(FNT_CFont* pFont);
    size_t GetFontCount() const { return m_Fonts.size(); }

private:
    std::unique_ptr<FNT_CFontFactory> m_pFactory;
    std::string m_FontPath;
    std::vector<FNT_CFont*> m_Fonts;  // owned
};
