/*
 * Loads a menu package and swaps in localised wording while its tree is visited. Visiting a text
 * or button only remembers the object; the next element visit supplies the name and files both in
 * a list. The enclosing area or page then looks the list up with its own name as the section and
 * empties it.
 */
#include "Menus/Engine/MNU_VorlLoadVisitor.h"

#include <string_view>

#include "Menus/Common/MNU_Factory.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PClocalsettings.h"

namespace {
constexpr size_t kPathSize = 1024;

std::u16string Localised(const char* section, const std::string& key) {
    PCLocalSettings* settings = PC_GetLocalSettings();
    const char16_t* text = settings ? settings->GetWideString(section, key) : nullptr;
    // The settings read a missing (or empty) key as " ": an untranslated
    // text shows a blank. Their wide form gives it empty.
    if (!text || !*text) return u" ";
    return text;
}
}  // namespace

std::string MNU_CVorlLoadVisitor::DataPackPath(const std::string& root, const char* file_name) {
    std::string name = file_name ? file_name : "";
    std::string path = root;
    // Root "Data\Menus" with file "Main.XML" gives "data/menus/main.xml"; a name that starts with
    // a backslash gets no second one.
    if (name.empty() || name[0] != '\\') path += '\\';
    path += name;
    if (path.size() >= kPathSize) path.resize(kPathSize - 1);
    for (char& c : path) {
        if (c == '\\') c = '/';
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return path;
}

bool MNU_CVorlLoadVisitor::LoadFile(const char* file_name) {
    if (PCDataPack* pack = PC_GetDataPack()) {
        if (std::unique_ptr<PCDataFile> file = pack->OpenFile(DataPackPath(GetRootPath(), file_name))) {
            std::string_view text(reinterpret_cast<const char*>(file->GetData()), file->GetSize());
            // Only a missing pack or pack entry leads to the disk. An entry that is found but does
            // not parse returns its failure.
            return m_xml.Parse(text);
        }
    }
    return LoadFileFromDisk(file_name);
}

void MNU_CVorlLoadVisitor::VisitText(MNU_CText* p) {
    MNU_CLoadVisitor::VisitText(p);
    // Set after the base visit, so that nothing visited inside it can clear the pointer.
    m_pPendingText = p;
    m_pPendingButton = nullptr;
}

void MNU_CVorlLoadVisitor::VisitButtonInstance(MNU_CButtonInstance* p) {
    MNU_CLoadVisitor::VisitButtonInstance(p);
    m_pPendingButton = p;
    m_pPendingText = nullptr;
}

void MNU_CVorlLoadVisitor::VisitArea(MNU_CArea* p) {
    MNU_CLoadVisitor::VisitArea(p);
    // Areas with another tag leave their entries queued for the next tagged area or the page.
    if (p->GetTagType() == MNU_TAG_AREA) LocalizeTexts(p->GetName());
}

void MNU_CVorlLoadVisitor::VisitPage(MNU_CPage* p) {
    MNU_CLoadVisitor::VisitPage(p);
    LocalizeTexts(p->GetName());
    if (g_pPCMenuManager) g_pPCMenuManager->AttachPageHandlers(p);
}

void MNU_CVorlLoadVisitor::VisitElement(MNU_CElement* p) {
    MNU_CLoadVisitor::VisitElement(p);
    if (m_pPendingText) {
        m_TextEntries.emplace_back(m_pPendingText, p->GetName());
    } else if (m_pPendingButton) {
        m_LabelEntries.emplace_back(m_pPendingButton, p->GetName());
    }
    // Cleared so that a following element that is neither text nor button files nothing.
    m_pPendingText = nullptr;
    m_pPendingButton = nullptr;
}

void MNU_CVorlLoadVisitor::LocalizeTexts(const char* section) {
    for (auto& [text, key] : m_TextEntries) text->SetString(Localised(section, key));
    // Emptied so that an area's texts are not looked up again under the page's section.
    m_TextEntries.clear();
    for (auto& [button, key] : m_LabelEntries) button->SetLabel(Localised(section, key));
    m_LabelEntries.clear();
}
