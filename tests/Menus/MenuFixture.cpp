/*
 * Gives each menu test a temporary working directory, a fresh menu system and data packs written
 * on the spot. LoadText collects files, UsePack rebuilds the pack from them, and the menu system
 * then loads from it. Asserts and created fonts go into process-wide lists, which SetUp empties so
 * that tests do not see each other's entries.
 */
#include "MenuFixture.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "Menus/Common/MNU_Assert.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PClog.h"

namespace menutest {
namespace {
std::vector<std::string> g_asserts;
void RecordAssert(const char* expression, const char*, int) { g_asserts.emplace_back(expression); }

class RecordedFont : public FNT_CFont {
public:
    RecordedFont(int kind, size_t index) : FNT_CFont(kind), index_(index) {}
    bool Load(const std::string& path, const char* name) override {
        MadeFonts()[index_].name = name;
        MadeFonts()[index_].path = path;
        return FNT_CFont::Load(path, name);
    }

private:
    // An index rather than a pointer, because the list may move its records as it grows. It is
    // valid only until MadeFonts is cleared.
    size_t index_;
};
class RecordedExternalFont : public FNT_CExternalFont {
public:
    explicit RecordedExternalFont(size_t index) : index_(index) {}
    bool Load(const std::string& path, const char* name) override {
        MadeFonts()[index_].name = name;
        MadeFonts()[index_].path = path;
        // Names the FNT_CFont version directly, bypassing any Load of FNT_CExternalFont.
        return FNT_CFont::Load(path, name);
    }

private:
    size_t index_;
};
}  // namespace

// Taking also empties the list, so each call reports only asserts since the previous one.
std::vector<std::string> TakeAsserts() {
    std::vector<std::string> out;
    out.swap(g_asserts);
    return out;
}

std::vector<FontRecord>& MadeFonts() {
    static std::vector<FontRecord> fonts;
    return fonts;
}

FNT_CFont* RecordingFontFactory::CreateFont(int kind) {
    // Refused kinds return null and leave no record.
    if (kind == FNT_VECTOR || kind < 0 || kind > FNT_EXTERNAL) return nullptr;
    MadeFonts().push_back({kind, {}, {}});
    size_t index = MadeFonts().size() - 1;
    if (kind == FNT_EXTERNAL) return new RecordedExternalFont(index);
    return new RecordedFont(kind, index);
}

std::string Narrow(const std::u16string& s) {
    std::string out;
    // Codes below 0x100 become one byte, so U+00E9 gives E9; anything higher becomes a question
    // mark.
    for (char16_t c : s) out += c < 0x100 ? static_cast<char>(c) : '?';
    return out;
}

void InstallAssertRecorder() { MNU_SetAssertHandler(RecordAssert); }

}  // namespace menutest

void MenuTest::SetUp() {
    dir_ = std::make_unique<testsupport::TempDir>();
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    ASSERT_EQ(chdir(dir_->path().c_str()), 0);
    // Opened after the directory change, so the log lands in the temporary directory where Log
    // reads it.
    PC_OpenLog();
    menutest::InstallAssertRecorder();
    menutest::TakeAsserts();
    menutest::MadeFonts().clear();
    g_MenuPageWidth = 640;
    g_MenuPageHeight = 480;
    root_ = std::make_unique<MNU_CMenuSystem>();
}

void MenuTest::TearDown() {
    // The menu system goes first, while the pack, settings, log and assert recorder still exist.
    // The working directory is left before it is removed.
    root_.reset();
    PC_DestroyLocalSettings();
    PC_DestroyDataPack();
    PC_CloseLog();
    MNU_SetAssertHandler(nullptr);
    if (!old_cwd_.empty()) {
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    }
    dir_.reset();
}

void MenuTest::UsePack(const std::vector<std::pair<std::string, std::string>>& files, const std::string& local) {
    // The old pack is closed before the same file name is written again.
    PC_DestroyLocalSettings();
    PC_DestroyDataPack();
    qartools::DataPackWriter writer;
    for (const auto& [name, text] : files) writer.Add(name, std::string_view(text));
    if (!local.empty()) writer.Add("qar4pclocal.dat", std::string_view(local));
    ASSERT_TRUE(writer.WriteSingle(*dir_ / "QARData"));
    PC_CreateDataPack(*dir_ / "QARData");
    ASSERT_NE(PC_GetDataPack(), nullptr);
    if (!local.empty()) {
        ASSERT_TRUE(PC_CreateLocalSettings());
    }
}

void MenuTest::RecordFonts() {
    FNT_CFontServer::Destroy();
    FNT_CFontServer::Create(new menutest::RecordingFontFactory);
}

MNU_CPackage* MenuTest::LoadText(const std::string& file_name, const std::string& text) {
    std::string lower;
    for (char c : file_name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Earlier files stay in the list, so each rebuilt pack still holds them. The key is lower case
    // to match the path the loader builds.
    pack_files_.emplace_back("menu/" + lower, text);
    UsePack(pack_files_, local_);
    return root_->LoadPackage("Menu", file_name.c_str());
}

std::string MenuTest::Log() const {
    std::ifstream in(*dir_ / "QAR.LOG", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
