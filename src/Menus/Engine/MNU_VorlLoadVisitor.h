#pragma once
// The engine's package load visitor: reads packages out of the PC data pack
// (the disk as fallback), replaces texts and button labels by the localised
// strings of the local settings and hands each finished page to the front
// end.

#include <string>
#include <utility>
#include <vector>

#include "Menus/Common/MNU_LoadVisitor.h"

class MNU_CVorlLoadVisitor : public MNU_CLoadVisitor {
public:
    using MNU_CLoadVisitor::MNU_CLoadVisitor;

    bool LoadFile(const char* file_name) override;
    void VisitText(MNU_CText* p) override;
    void VisitButtonInstance(MNU_CButtonInstance* p) override;
    void VisitArea(MNU_CArea* p) override;
    void VisitPage(MNU_CPage* p) override;
    void VisitElement(MNU_CElement* p) override;

    // The data-pack name of a file under the root: lower case, '/' separated.
    static std::string DataPackPath(const std::string& root, const char* file_name);

private:
    void LocalizeTexts(const char* section);

    MNU_CButtonInstance* m_pPendingButton = nullptr;
    MNU_CText* m_pPendingText = nullptr;
    std::vector<std::pair<MNU_CButtonInstance*, std::string>> m_LabelEntries;
    std::vector<std::pair<MNU_CText*, std::string>> m_TextEntries;
};
