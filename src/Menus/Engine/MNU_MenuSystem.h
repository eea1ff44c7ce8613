#pragma once
// The menu system root: owns the loaded menu packages and plugs the engine's
// own widget, visitor and font factories into the menu library.

#include <cstdint>
#include <list>

#include "Menus/Common/FNT_Font.h"
#include "Menus/Common/MNU_Factory.h"
#include "Menus/Common/MNU_Package.h"
#include "Menus/Common/MNU_PageStack.h"

class MNU_CPackageVorl : public MNU_CPackage {
public:
    using MNU_CPackage::MNU_CPackage;
};

class MNU_CWidgetFactoryVorl : public MNU_CWidgetFactory {
public:
    MNU_CWidget* CreateImage() override;
    MNU_CWidget* CreateText() override;
    MNU_CWidget* CreatePlaceholder() override;
    MNU_CMaterial* CreateMaterial() override;
};

class MNU_CVisitorFactoryVorl : public MNU_CVisitorFactory {
public:
    MNU_CLoadVisitor* CreateLoadVisitor(MNU_CPackage* pPackage, const char* root_path,
                                        const std::list<MNU_CPackage*>& loaded) override;
};

class FNT_CFontFactoryVorl : public FNT_CFontFactory {
public:
    FNT_CFont* CreateFont(int kind) override;
};

class MNU_CMenuSystem {
public:
    MNU_CMenuSystem();
    ~MNU_CMenuSystem();
    MNU_CMenuSystem(const MNU_CMenuSystem&) = delete;
    MNU_CMenuSystem& operator=(const MNU_CMenuSystem&) = delete;

    // Loads a package file under a root folder; none when it cannot be read
    // or parsed.
    MNU_CPackage* LoadPackage(const char* root_path, const char* file_name);
    // Destroys the package (links of other packages into it are cleared
    // first) and sets the caller's pointer to null.
    void ReleaseObject(MNU_CPackage*& pPackage);
    MNU_CPackage* FindPackage(const char* name) const;
    const std::list<MNU_CPackage*>& GetPackages() const { return m_Packages; }
    // Links the last load left unresolved.
    int32_t GetLastUnresolvedCount() const { return m_nLastUnresolved; }
    MNU_CPageStack& GetPageStack() { return m_PageStack; }

    // Held by value; active and animating.
    MNU_CPageStack m_PageStack;

private:
    void DestroyPackage(MNU_CPackage* pPackage);

    std::list<MNU_CPackage*> m_Packages;
    int32_t m_nLastUnresolved = 0;
};

extern MNU_CMenuSystem* g_pMenuSystem;
extern int16_t g_MenuPageWidth;
extern int16_t g_MenuPageHeight;
