#include "GameScripts/AIlayout.h"

#include <cstring>

const AI_tdst_LayoutVar* AI_pst_LayoutFind(const AI_tdst_ModelLayout& layout, const char* name) {
    for (const AI_tdst_LayoutVar& v : layout.vars)
        if (std::strcmp(v.sz_Name, name) == 0) return &v;
    return nullptr;
}
