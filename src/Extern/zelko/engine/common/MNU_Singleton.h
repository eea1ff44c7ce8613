#pragma once
// The menu library's singleton template: one instance per class, created and
// destroyed by the menu system root.

#include "Menus/Common/MNU_Assert.h"

template <class T>
class MNU_Singleton {
public:
    // Takes ownership of `instance`; a second creation is refused (the new
    // instance is deleted).
    static void CreateInstance(T* instance) {
        MNU_ASSERT_TEXT(!m_pSingleton, "!m_pSingleton", ".\\extern\\zelko\\engine\\common\\MNU_Singleton.h");
        if (m_pSingleton) {
            delete instance;
            return;
        }
        m_pSingleton = instance;
    }
    static void DestroyInstance() {
        MNU_ASSERT_TEXT(m_pSingleton, "m_pSingleton", ".\\extern\\zelko\\engine\\common\\MNU_Singleton.h");
        delete m_pSingleton;
        m_pSingleton = nullptr;
    }
    // Null (after the assertion) when the instance does not exist.
    static T* GetInstance() {
        MNU_ASSERT_TEXT(m_pSingleton, "m_pSingleton", ".\\extern\\zelko\\engine\\common\\MNU_Singleton.h");
        return m_pSingleton;
    }
    static bool Exists() { return m_pSingleton != nullptr; }

protected:
    static inline T* m_pSingleton = nullptr;
};
