#pragma once
// Menu tests run in a fresh working folder with the menu root built, every
// library assertion recorded instead of logged, and the log open.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataPackWriter.h"
#include "Menus/Common/FNT_Font.h"
#include "Menus/Engine/MNU_MenuSystem.h"
#include "fixtures/TestSupport.h"

namespace menutest {

// Expressions of the failed assertions since the last Take.
std::vector<std::string> TakeAsserts();

// A font maker that records every font it makes: the kind and, once the
// font loads, its name and folder. Vector fonts are not made.
struct FontRecord {
    int kind;
    std::string name;
    std::string path;
};
std::vector<FontRecord>& MadeFonts();
class RecordingFontFactory : public FNT_CFontFactory {
public:
    FNT_CFont* CreateFont(int kind) override;
};

std::string Narrow(const std::u16string& s);

}  // namespace menutest

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes QARData.BF with these files (and qar4pclocal.dat when `local`
    // is not empty) and opens it as the shell's data pack and local settings.
    void UsePack(const std::vector<std::pair<std::string, std::string>>& files, const std::string& local = {});
    // Installs the recording font maker in place of the engine's.
    void RecordFonts();
    // Loads a package text (written into the data pack as menu/<name>).
    MNU_CPackage* LoadText(const std::string& file_name, const std::string& text);
    std::string Log() const;

    std::unique_ptr<testsupport::TempDir> dir_;
    std::string old_cwd_;
    std::unique_ptr<MNU_CMenuSystem> root_;
    std::vector<std::pair<std::string, std::string>> pack_files_;
    std::string local_;
};
