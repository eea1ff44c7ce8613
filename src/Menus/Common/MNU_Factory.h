/*
 * Separates building the common menu classes, which MNU_CFactory does itself, from building the
 * engine's own, which it reaches only through two abstract interfaces. The common code therefore
 * names no engine class. Create must run before the instance is used, and Destroy deletes the
 * installed pair with it.
 */
#pragma once
// The one place where type values read from a package become objects. The
// classes that need the engine come from the two engine factories the menu
// system root installs.

#include <list>
#include <memory>
#include <string>

#include "Extern/zelko/engine/common/MNU_Singleton.h"
#include "Menus/Common/MNU_CheckBox.h"
#include "Menus/Common/MNU_Page.h"

class MNU_CPackage;
class MNU_CLoadVisitor;

class MNU_CWidgetFactory {
public:
    // Virtual because MNU_CFactory deletes the installed object through this base class.
    virtual ~MNU_CWidgetFactory() = default;
    virtual MNU_CWidget* CreateImage() = 0;
    virtual MNU_CWidget* CreateText() = 0;
    virtual MNU_CWidget* CreatePlaceholder() = 0;
    virtual MNU_CMaterial* CreateMaterial() = 0;
};

class MNU_CVisitorFactory {
public:
    virtual ~MNU_CVisitorFactory() = default;
    virtual MNU_CLoadVisitor* CreateLoadVisitor(MNU_CPackage* pPackage, const char* root_path,
                                                const std::list<MNU_CPackage*>& loaded) = 0;
};

class MNU_CFactory : public MNU_Singleton<MNU_CFactory> {
public:
    ~MNU_CFactory();
    // Takes ownership of both factories.
    static void Create(MNU_CWidgetFactory* pWidgetFactory, MNU_CVisitorFactory* pVisitorFactory);
    // Asserts and returns null before Create or after Destroy.
    static MNU_CFactory* GetInstance();
    static void Destroy();

    MNU_CArea* CreateTag(int eTagType);
    MNU_CWidget* CreateWidget(int eWidgetType);
    MNU_CElement* CreateElement(int eWidgetType);
    MNU_CElementData* CreateElementData(int eWidgetType);
    MNU_CKeyframe* CreateKeyframe(int eWidgetType);
    MNU_CFrameAction* CreateAction(int eFrameAction);
    MNU_CMaterial* CreateMaterial();
    MNU_CLoadVisitor* CreateLoadVisitor(MNU_CPackage* pPackage, const char* root_path,
                                        const std::list<MNU_CPackage*>& loaded);

private:
    // Private, so instances come from Create, which has already refused null pointers; the members
    // are therefore used without a test.
    MNU_CFactory(MNU_CWidgetFactory* w, MNU_CVisitorFactory* v) : m_pWidgetFactory(w), m_pVisitorFactory(v) {}
    MNU_CWidgetFactory* m_pWidgetFactory;
    MNU_CVisitorFactory* m_pVisitorFactory;
};
