#include "UniverseFixture.h"

#include "DataPackWriter.h"
#include "Extern/Ruxa/engine/common/src/snddata.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "PCShell/PClocalsettings.h"
#include "Platform/Kernel/Kernel.h"
#include "fixtures/TestSupport.h"

namespace universetest {
namespace {

using universetools::BankLanguage;
using universetools::Form;

constexpr uint32_t kList1 = 0x00E10000u, kEmptyList = 0x00E30000u;
constexpr uint32_t kBank1 = 0x00E40001u, kBank2 = 0x00E40002u, kCommonBank = 0x00E40003u;
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Language {
    uint32_t offsets_key;
    uint32_t text_key;
    std::vector<std::string> texts;
};

class Texts : public UniverseTest {
protected:
    void TearDown() override {
        TEXT_gi_Language = 0;
        UniverseTest::TearDown();
    }

    // A bank with its languages' files; nullopt entries are skipped ones.
    void AddBank(uint32_t key, const std::vector<std::optional<Language>>& languages, Form form = Form::File) {
        // The bank first: a stream holds the files in the order they load.
        std::vector<BankLanguage> entries;
        uint32_t chosen_length = 0;
        for (const auto& l : languages) {
            entries.push_back(l ? BankLanguage{l->offsets_key, l->text_key} : BankLanguage{kNone, 0});
            if (l) chosen_length = universetools::TextOffsetsFileLength(l->texts.size());
        }
        Put(key, universetools::BuildTextBank(entries, form, chosen_length), form);
        for (const auto& l : languages) {
            if (!l) continue;
            universetools::TextFile f = universetools::BuildTexts(l->texts);
            Put(l->offsets_key, universetools::BuildTextOffsets(f.offsets, form), form);
            Put(l->text_key, f.data, form);
        }
    }
    void AddTextList(uint32_t key, const std::vector<ListEntry>& entries, Form form = Form::File) {
        Put(key, universetools::BuildTextList(entries), form);
    }
    void Put(uint32_t key, Bytes data, Form form) {
        if (form == Form::File) {
            Add(key, std::move(data));
        } else {
            stream_.AddFile(key, data);
        }
    }

    static std::string Text(TEXT_tdst_Bank* bank, uint32_t i) {
        const char* t = TEXT_pc_GetText(bank, i);
        return t ? t : "(none)";
    }

    archive::StreamWriter stream_;
};

ListEntry Bank(uint32_t key) { return {key, universetools::kTypeTxg}; }

TEST_F(Texts, EachLanguageTakesItsEntryAndMissingOnesTheFirst) {
    // English and German only: German is the second entry that counts.
    AddBank(kBank1, {Language{0x00F00001, 0x00F00002, {"Hello", "Bye"}}, std::nullopt, std::nullopt, std::nullopt,
                     Language{0x00F00003, 0x00F00004, {"Hallo", "Tschuess"}}});
    AddTextList(kList1, {Bank(kBank1)});
    Open();
    TEXT_gul_CurrentListKey = kList1;
    TEXT_LoadListTexts(kList1);
    ASSERT_EQ(TEXT_gi_NbListBanks, 1);
    EXPECT_EQ(Text(TEXT_gdpst_ListBanks[0], 1), "Bye");

    struct Case {
        int32_t language;
        int32_t current;
        const char* first;
        const char* second;
    } cases[] = {
        {1, 1, "Hallo", "Tschuess"},  // French: the second entry that counts
        {2, 2, "Hello", "Bye"},       // Spanish: none, the first
        {4, 4, "Hello", "Bye"},       // German: its own entry is only the second
        {7, 0, "Hello", "Bye"},       // out of range: English
    };
    // The sound layer follows the text language while sound is on.
    RUXA_gb_SoundOn = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SND_fn_vSetCurrentLanguage("none");
        TEXT_SetLanguage(c.language);
        EXPECT_EQ(TEXT_GetCurrentLanguage(), c.current);
        ASSERT_EQ(TEXT_gi_NbListBanks, 1);
        TEXT_tdst_Bank* bank = TEXT_gdpst_ListBanks[0];
        EXPECT_EQ(bank->ul_Key, kBank1);
        EXPECT_EQ(bank->ul_NbEntries, 2u);
        EXPECT_EQ(Text(bank, 0), c.first);
        EXPECT_EQ(Text(bank, 1), c.second);
        EXPECT_EQ(Text(bank, 2), "(none)");
        EXPECT_STRNE(SND_fn_szGetCurrentLangDirectory(), "none");
    }
    // The current language again changes nothing.
    TEXT_tdst_Bank* bank = TEXT_gdpst_ListBanks[0];
    SND_fn_vSetCurrentLanguage("none");
    TEXT_SetLanguage(0);
    EXPECT_EQ(TEXT_gdpst_ListBanks[0], bank);
    EXPECT_STREQ(SND_fn_szGetCurrentLangDirectory(), "none");
    RUXA_gb_SoundOn = 0;
    SND_fn_vSetCurrentLanguage("");
}

TEST_F(Texts, ListsShareBanksByKeyAndCountThem) {
    AddBank(kBank1, {Language{0x00F00001, 0x00F00002, {"Shared"}}});
    AddBank(kCommonBank, {Language{0x00F00011, 0x00F00012, {"Common"}}});
    // The common list names the list's bank too.
    AddTextList(TEXT_C_CommonListKey, {Bank(kCommonBank), Bank(kBank1)});
    // Entries of other types, or keys 0 and -1, are empty slots.
    AddTextList(kList1, {{kBank2, 0x12345678u}, Bank(0), Bank(kBank1), Bank(kNone)});
    AddTextList(kEmptyList, {});
    Open();

    TEXT_LoadListTexts(kList1);
    ASSERT_EQ(TEXT_gi_NbListBanks, 4);
    ASSERT_EQ(TEXT_gi_NbCommonBanks, 2);
    EXPECT_EQ(TEXT_gdpst_ListBanks[0], nullptr);
    EXPECT_EQ(TEXT_gdpst_ListBanks[1], nullptr);
    EXPECT_EQ(TEXT_gdpst_ListBanks[3], nullptr);
    TEXT_tdst_Bank* shared = TEXT_gdpst_ListBanks[2];
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(TEXT_gdpst_CommonBanks[1], shared);
    EXPECT_EQ(shared->l_RefCount, 2);

    // Releasing the list keeps the bank the common list holds.
    TEXT_FreeAllBanks(0);
    EXPECT_EQ(shared->l_RefCount, 1);
    EXPECT_EQ(Text(shared, 0), "Shared");

    // A list without entries gives one empty slot and no count.
    TEXT_LoadListTexts(kEmptyList);
    EXPECT_EQ(TEXT_gi_NbListBanks, 0);
    ASSERT_NE(TEXT_gdpst_ListBanks, nullptr);
    EXPECT_EQ(TEXT_gdpst_ListBanks[0], nullptr);
}

TEST_F(Texts, OffsetsAreReadOnlyInsideTheirBank) {
    // Offsets that run past the text.
    universetools::TextFile f = universetools::BuildTexts({"One", "Two"});
    Add(0x00F00001, universetools::BuildTextOffsets({0, 4, 400, 0xFFFFFFF0u}));
    Add(0x00F00002, f.data);
    Add(kBank1, universetools::BuildTextBank({{0x00F00001, 0x00F00002}}));
    AddTextList(kList1, {Bank(kBank1)});
    Open();
    TEXT_LoadListTexts(kList1);
    TEXT_tdst_Bank* bank = TEXT_gdpst_ListBanks[0];
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->ul_NbEntries, 4u);
    EXPECT_EQ(Text(bank, 0), "One");
    EXPECT_EQ(Text(bank, 1), "Two");
    EXPECT_EQ(Text(bank, 2), "(none)");
    EXPECT_EQ(Text(bank, 3), "(none)");
    EXPECT_EQ(Text(bank, 4), "(none)");
}

TEST_F(Texts, WithDynamicLoadingAListComesFromItsLanguageStream) {
    // Only the French stream of the list holds the files: the archive has
    // nothing but the stream.
    const Form s = Form::Stream;
    AddTextList(kList1, {Bank(kBank1)}, s);
    AddBank(kBank1, {Language{0x00F00001, 0x00F00002, {"Bonjour"}}, Language{0x00F00003, 0x00F00004, {"Salut"}}},
            s);
    AddTextList(TEXT_C_CommonListKey, {}, s);
    TEXT_gi_Language = 1;
    streams_[TEXT_ul_StreamKey(kList1, 1)] = stream_.Finish();
    Open();
    LOA_gb_DynamicLoading = 1;

    TEXT_LoadListTexts(kList1);
    EXPECT_FALSE(LOA_IsSpeedModeReading());
    ASSERT_EQ(TEXT_gi_NbListBanks, 1);
    TEXT_tdst_Bank* bank = TEXT_gdpst_ListBanks[0];
    EXPECT_EQ(bank->ul_NbEntries, 1u);
    EXPECT_EQ(Text(bank, 0), "Salut");
}

TEST(TextLanguage, StartsFromTheLocalSettingsLanguage) {
    struct Case {
        const char* setting;
        int32_t language;  // the text banks keep German last
    } cases[] = {
        {"English", 0}, {"French", 1}, {"German", 4}, {"Spanish", 2}, {"Italian", 3}, {"Klingon", 0},
    };
    const std::string home = plat::CurrentFolder();
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        dir.Write("qar4pclocal.dat", qartools::LocalSettingsText().Section("General").Key("Language", c.setting).Text());
        ASSERT_TRUE(plat::SetCurrentFolder(dir.path()));
        ASSERT_TRUE(PC_CreateLocalSettings());
        TEXT_gi_Language = -1;
        TEXT_InitLanguage();
        EXPECT_EQ(TEXT_gi_Language, c.language) << c.setting;
        PC_DestroyLocalSettings();
        ASSERT_TRUE(plat::SetCurrentFolder(home));
    }
    // Without local settings the texts are English.
    TEXT_gi_Language = -1;
    TEXT_InitLanguage();
    EXPECT_EQ(TEXT_gi_Language, 0);
}

}  // namespace
}  // namespace universetest
