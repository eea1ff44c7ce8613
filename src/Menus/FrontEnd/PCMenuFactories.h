#pragma once
// The factories the page files register: a new handler of type T in its slot.
// Apart from the manager's header, whose users need not see the handler
// classes whole.

#include <memory>

#include "Menus/Common/MNU_Element.h"
#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Page.h"
#include "Menus/FrontEnd/PCMenuManager.h"

template <class T>
PCMenuManager::Handler PCMenu_MakeFocus() {
    PCMenuManager::Handler h;
    h.focus = std::make_unique<T>();
    return h;
}
template <class T>
PCMenuManager::Handler PCMenu_MakePage() {
    PCMenuManager::Handler h;
    h.page = std::make_unique<T>();
    return h;
}
template <class T>
PCMenuManager::Handler PCMenu_MakeElement() {
    PCMenuManager::Handler h;
    h.element = std::make_unique<T>();
    return h;
}
