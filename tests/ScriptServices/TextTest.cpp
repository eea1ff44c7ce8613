/*
 * Checks references to texts, each a bank key with an index, first through direct calls and then
 * through node lists run on the value stack. The fixture lays out a bank of two texts by hand and
 * registers its address under a key, so that lookups find it without a file being loaded. The last
 * test turns to program strings and the shared text buffer, which have engine addresses of their
 * own.
 */
#include <string>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "ServicesFixture.h"

namespace services {
namespace {

constexpr uint32_t kBankKey = 0x06000100;

class Texts : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A loaded bank of two texts, registered under its key.
        const char text[] = "Yes\0No";
        bank = OBJ_New<TEXT_tdst_Bank>();
        bank->ul_Key = kBankKey;
        bank->ul_NbEntries = 2;
        // Twelve bytes for three words: the number of texts, then where each starts. "Yes" and its
        // zero fill bytes 0 to 3, so "No" starts at 4.
        bank->pul_Offsets = static_cast<uint32_t*>(OBJ_p_Alloc(12));
        const uint32_t offsets[] = {2, 0, 4};
        std::memcpy(bank->pul_Offsets, offsets, 12);
        bank->puc_Text = static_cast<uint8_t*>(OBJ_p_Alloc(4 + sizeof text));
        // The length word comes before the texts and counts both closing zeros: 3 + 1 + 2 + 1 = 7.
        const uint32_t length = sizeof text;
        std::memcpy(bank->puc_Text, &length, 4);
        std::memcpy(bank->puc_Text + 4, text, sizeof text);
        LOA_AddAddress(kBankKey, plat::ToEngineAddress(bank));
    }
    void TearDown() override {
        // The arrays go first, because their addresses are read from the bank.
        OBJ_Free(bank->pul_Offsets);
        OBJ_Free(bank->puc_Text);
        OBJ_Free(bank);
        ServicesTest::TearDown();
    }
    TEXT_tdst_Bank* bank = nullptr;
};

TEST_F(Texts, ReferencesReadTheirTexts) {
    EXPECT_STREQ(AI_TEXTGet(0xFFFFFFFFu, 0), "");
    EXPECT_EQ(AI_TEXTGet(0x06000999, 0), nullptr);  // not loaded
    EXPECT_STREQ(AI_TEXTGet(kBankKey, 1), "No");
    EXPECT_EQ(AI_TEXTGet(kBankKey, 2), nullptr);
    // The answers fit the count of texts from the index on, 2 - 0, 2 - 1 and 2 - 2, so a caller
    // can't test for exactly 1.
    EXPECT_EQ(AI_TEXTExists(kBankKey, 0), 2);
    EXPECT_EQ(AI_TEXTExists(kBankKey, 1), 1);
    EXPECT_EQ(AI_TEXTExists(kBankKey, 2), 0);
    EXPECT_EQ(AI_TEXTExists(0xFFFFFFFFu, 0), 0);
    AI_TextRef r;
    AI_TEXTRefMake(0x06000999, 3, &r);
    EXPECT_EQ(r.ul_Key, 0xFFFFFFFFu);
    EXPECT_EQ(r.ul_Index, 0u);
}

TEST_F(Texts, TextFunctionsOnTheValueStack) {
    // 13505 of a file not loaded gives (-1, 0); of a loaded one the pair.
    Walk(Function("const int 0x6000999\nconst int 3\nfunc 13505\n"));
    EXPECT_EQ(TopType(), AI_C_TypeIndex_Text);
    uint32_t ref[2];
    std::memcpy(ref, AI_gast_StackTypes[0].p_Value, 8);
    EXPECT_EQ(ref[0], 0xFFFFFFFFu);
    EXPECT_EQ(ref[1], 0u);
    Walk(Function("const int 0x6000100\nconst int 1\nfunc 13505\nfunc 13501\nfunc 13601\n"));
    EXPECT_EQ(TopInt(), 2);
    Walk(Function("const int 0x6000100\nconst int 0\nfunc 13505\nfunc 13502\n"));
    EXPECT_EQ(TopInt(), 2);
    // The index counts from 0, so 2 picks the last letter of "Yes".
    Walk(Function("const int 0x6000100\nconst int 0\nfunc 13505\nconst int 2\nfunc 13602\n"));
    EXPECT_EQ(TopInt(), 's');
    Walk(Function("const int 0x6000100\nconst int 0\nfunc 13505\nconst int 9\nfunc 13602\n"));
    EXPECT_EQ(TopInt(), 0);  // past the text
    Walk(Function("const int 0x6000100\nconst int 1\nfunc 13505\nconst int 0x6000100\nconst int 1\n"
                  "func 13505\nfunc 13600\n"));
    EXPECT_EQ(TopInt(), 1);
    Walk(Function("const int 0x6000100\nconst int 1\nfunc 13505\nconst int 0x6000100\nconst int 0\n"
                  "func 13505\nfunc 13600\n"));
    EXPECT_EQ(TopInt(), 0);
    Walk(Function("const int -1\nfunc 13503\n"));
    EXPECT_EQ(TopInt(), 1);
    Walk(Function("const int 5\nfunc 13503\n"));
    EXPECT_EQ(TopInt(), 0);
    Walk(Function("func 13507\n"));
    EXPECT_EQ(TopInt(), TEXT_GetLanguageCount());
}

TEST_F(Texts, ProgramStringsAndTheSharedBufferLiveInEngineMemory) {
    static const char kName[] = "GateLever";
    const uint32_t a = AI_ProgramStringAddress(kName);
    EXPECT_EQ(AI_ProgramStringAddress(kName), a);  // one copy per string
    EXPECT_STREQ(static_cast<const char*>(plat::FromEngineAddress(a)), kName);
    char* shared = AI_EvalFunc_TEXTEmpty_C();
    // Dirties the buffer so that the next call has to clear its first byte again; a pointer kept
    // from an earlier call therefore loses its text.
    shared[0] = 'x';
    EXPECT_EQ(AI_EvalFunc_TEXTEmpty_C()[0], 0);
    EXPECT_NE(plat::ToEngineAddress(shared), 0u);
    EXPECT_EQ(AI_EvalFunc_TEXTLength_C(kName), 9);
    EXPECT_EQ(AI_EvalFunc_MSGIsType6Or8_C(0, 8), 1);
    EXPECT_EQ(AI_EvalFunc_MSGIsType6Or8_C(0, 7), 0);
}

}  // namespace
}  // namespace services
