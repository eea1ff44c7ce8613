// Menu package texts: the reader with its cursor, then the library's loader.
// An input holding a NUL byte is two packages (before and after it), the
// second loaded after the first and free to link into it; otherwise the one
// text is loaded twice. The first is then released the way the menu root
// releases a package, and the second is posed and drawn with the links left.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string_view>

#include "FuzzSupport.h"
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Common/MNU_LinkSolverVisitor.h"
#include "Menus/Common/MNU_LoadVisitor.h"
#include "Menus/Common/MNU_Package.h"
#include "Menus/Engine/MNU_MenuSystem.h"

namespace {
void QuietAssert(const char*, const char*, int) {}

void WalkCursor(MNU_CXmlReader& r, int depth) {
    while (r.FindChild()) {
        r.GetChildTagName();
        r.GetChildData();
        if (depth < 8 && r.EnterChild()) {
            WalkCursor(r, depth + 1);
            r.LeaveChild();
        }
    }
}

void Play(MNU_CPackage& p) {
    for (MNU_CArea* tag : p.GetTags()) {
        for (float t : {0.0f, 0.35f, 1.0f, 4.0f}) {
            tag->SetTime(t, true);
            tag->Update(0.1f);
            tag->Draw();
            MNU_SRect r;
            tag->GetBounds(r);
        }
    }
    MNU_CDisplayStack::Clear();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    MNU_SetAssertHandler(QuietAssert);
    g_pMenuSystem = new MNU_CMenuSystem;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t cut = text.find('\0');
    std::string_view later = cut == std::string_view::npos ? text : text.substr(cut + 1);
    {
        MNU_CXmlReader reader;
        if (reader.Parse(text)) WalkCursor(reader, 0);
        if (reader.FindElement()) reader.GetData(1);
    }
    std::list<MNU_CPackage*> loaded;
    auto* first = new MNU_CPackage("first");
    {
        MNU_CLoadVisitor v(first, "Menu", loaded);
        if (v.GetReader().Parse(text)) first->Accept(&v);
    }
    loaded.push_back(first);
    MNU_CPackage second("second");
    {
        MNU_CLoadVisitor v(&second, "Menu", loaded);
        if (v.GetReader().Parse(later)) second.Accept(&v);
    }
    Play(second);
    MNU_CLinkClearVisitor clear(first);
    second.Accept(&clear);
    delete first;
    Play(second);
    return 0;
}
