#pragma once
// The front end's manager over small packages written into the data pack:
// page and package builders, a fake sound layer that records what plays, and
// the fixture that makes the manager.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <cstring>

#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "MenuFixture.h"
#include "fixtures/TextFile.h"
#include "MenuPieces.h"
#include "Menus/Common/MNU_Util.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "Menus/FrontEnd/PCInGamePages.h"
#include "Menus/FrontEnd/PCProfilePages.h"
#include "Menus/FrontEnd/PCSaveLoadPages.h"
#include "Menus/FrontEnd/PCSettingsPages.h"
#include "Menus/FrontEnd/PCScriptBridge.h"
#include "PCShell/PCexit.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCsaves.h"

namespace frontendtest {

using namespace menutest;


inline std::string Area(const std::string& type, const std::string& name, const std::string& elements) {
    return "<" + type + "><NAME>" + name + "</NAME><FRAMERATE>25</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN>" +
           elements + "</CHILDREN></" + type + ">";
}
inline std::string Pkg(const std::string& name, const std::string& tags) {
    return "<PACKAGE><NAME>" + name + "</NAME><VERSION>4.5</VERSION><CHILDREN>" + Area("BUTTON", "T_Btn", "") + tags +
           "</CHILDREN></PACKAGE>";
}
// A button of the package's own template.
inline std::string Btn(const std::string& name, const std::string& package) {
    return "<BUTTONINST><NAME>" + name + "</NAME><KEYFRAMES/><LABEL>x</LABEL><LINK><PACKAGE>" + package +
           "</PACKAGE><AREA>T_Btn</AREA></LINK><NEIGHBORS><UP/><DOWN/><LEFT/><RIGHT/></NEIGHBORS></BUTTONINST>";
}
inline std::string Page(const std::string& name, const std::string& package, const std::vector<std::string>& buttons) {
    std::string els;
    for (const std::string& b : buttons) els += Btn(b, package);
    return Area("PAGE", name, els);
}

struct Played {
    int32_t family;
    uint32_t event;
};
inline std::vector<Played> g_played;
inline bool g_voice_playing = false;
inline int32_t FakePlay(OBJ_tdst_GameObject*, int32_t family, uint32_t event, int32_t) {
    g_played.push_back({family, event});
    return static_cast<int32_t>(g_played.size());
}
inline bool FakeIsPlaying(int32_t) { return g_voice_playing; }
// The front end's messages to the scripts, as sent.
inline std::vector<AI_Message> g_sent;
inline void FakeSend(OBJ_tdst_GameObject*, AI_Message* m) { g_sent.push_back(*m); }

struct FrontEnd : MenuTest {
    std::unique_ptr<PCMenuManager> manager;
    void (*saved_send_)(OBJ_tdst_GameObject*, AI_Message*) = PCMenu_gpfn_SendMessage;

    void SetUp() override {
        MenuTest::SetUp();
        g_pMenuSystem = root_.get();
        PC_gi_ExitCode = 0;
        g_played.clear();
        g_voice_playing = false;
        PCMenu_gl_VoiceHandle = -1;
        PCMenu_gpfn_PlaySound = &FakePlay;
        PCMenu_gpfn_IsSoundPlaying = &FakeIsPlaying;
        RUXA_gb_SoundOn = 1;
        RUXA_gb_SoundDisabled = 0;
        g_sent.clear();
        PCMenu_gpfn_SendMessage = &FakeSend;
        // Page state outlives the packages; every test starts afresh.
        PCMenu_ResetProfilePages();
        PCMenu_ResetScriptBridge();
        PCMenu_ResetSaveLoadPages();
        PCMenu_ResetInGamePages();
        PCMenu_ResetSettingsPages();
    }
    void TearDown() override {
        manager.reset();
        g_pPCMenuManager = nullptr;
        g_pMenuSystem = nullptr;
        RUXA_gb_SoundOn = 0;
        PCMenu_gpfn_PlaySound = &RUXA_PlaySound;
        PCMenu_gpfn_IsSoundPlaying = &RUXA_IsSoundPlaying;
        PCMenu_gpfn_SendMessage = saved_send_;
        MenuTest::TearDown();
    }
    // Writes the three packages into the data pack and makes the manager.
    void Packages(const std::string& common, const std::string& main_menu, const std::string& in_game) {
        const std::string names[] = {"qar4common.zlk", "qar4mainmenu.zlk", "qar4ingamemenu.zlk"};
        const std::string pkgs[] = {"Common", "Main", "InGame"};
        const std::string tags[] = {common, main_menu, in_game};
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = 0; i < 3; ++i) files.emplace_back("menu/" + names[i], Pkg(pkgs[i], tags[i]));
        UsePack(files);
        manager = std::make_unique<PCMenuManager>();
        g_pPCMenuManager = manager.get();
        manager->RegisterAllPageHandlers();
    }
    // The name of the top page, empty when none.
    std::string Top() {
        MNU_CPage* p = root_->GetPageStack().GetPage(false);
        return p ? p->GetName() : "";
    }
    MNU_CFocusable* Element(const char* name) {
        return dynamic_cast<MNU_CFocusable*>(PCMenu_FindTopElement(name));
    }
    size_t Count(const std::string& needle) const {
        const std::string log = Log();
        size_t n = 0;
        for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
        return n;
    }
};

inline std::string TextEl(const std::string& name) {
    return "<TEXT><NAME>" + name + "</NAME><KEYFRAMES/><STRING>pkg</STRING></TEXT>";
}


// The shell keeps the folder of the first test that asked for it; the
// profiles of every test live there and are wiped around each.
inline std::string ProfilesDir() {
    std::string dir = PCHD_GetProfilesDir();
    for (char& c : dir) {
        if (c == '\\') c = '/';
    }
    return dir;
}

// The manager started as the engine starts it (packages 0 and 1, profiles
// scanned) over these packages, with game settings and real profiles.
struct FrontEndWithProfiles : FrontEnd {
    // `extra`: more files of the data pack (path, bytes).
    void Start(const std::string& common, const std::string& main_menu, const std::string& in_game,
               const std::string& local, const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        std::filesystem::remove_all(ProfilesDir());
        std::filesystem::create_directories(ProfilesDir());
        PC_CreateGameSettings();
        PCHD_FreeProfiles();
        std::vector<std::pair<std::string, std::string>> files = {{"menu/qar4common.zlk", Pkg("Common", common)},
                                                                  {"menu/qar4mainmenu.zlk", Pkg("Main", main_menu)},
                                                                  {"menu/qar4ingamemenu.zlk", Pkg("InGame", in_game)}};
        files.insert(files.end(), extra.begin(), extra.end());
        UsePack(files, local);
        manager = std::make_unique<PCMenuManager>();
        g_pPCMenuManager = manager.get();
        manager->Init();
    }
    void TearDown() override {
        manager.reset();
        PCHD_SelectProfile(nullptr);
        PCHD_FreeSaveList();
        PCHD_FreeProfiles();
        PC_DestroyGameSettings();
        const std::filesystem::path dir = ProfilesDir();
        std::filesystem::remove_all(dir);
        std::error_code ignored;
        std::filesystem::remove(dir.parent_path(), ignored);  // only when left empty
        FrontEnd::TearDown();
    }
};

}  // namespace frontendtest
