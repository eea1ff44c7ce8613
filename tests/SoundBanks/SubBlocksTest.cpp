// Sub-blocks: which kind holds a resource's data, what each kind is, and the
// transfers that copy chunks into sub-block memory.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Sound/SoundTestSupport.h"
#include "SoundBankWriter.h"

namespace {

using qartools::PutWord;
using qartools::StoredRecord;

// Words left out of the list stay zero, so a case names just the offsets that matter to it. The
// pairs go in after the type, so a pair at 4 would replace it.
StoredRecord Stored(uint32_t type, std::initializer_list<std::pair<uint32_t, uint32_t>> words) {
    StoredRecord r{};
    PutWord(&r[4], type);
    for (const auto& [at, value] : words) PutWord(&r[at], value);
    return r;
}

// The order of the checks shows in the table: word 36 wins over word 44 in a type 1 record, and
// word 44 wins over the pair at 120 and 124. The same word 44 means kind 1 for type 1 but -2 for
// type 13.
TEST(SubBlocks, TheKindThatHoldsAResourcesData) {
    const std::string streamed = "\nResource must not be streamed!\n";
    struct Case {
        const char* what;
        StoredRecord stored;
        int32_t kind;
        const char* report;  // code 24, or none
    } cases[] = {
        {"streamed sample", Stored(1, {{36, 1}}), -2, streamed.c_str()},
        {"streamed software sample", Stored(1, {{36, 1}, {44, 1}}), -2, streamed.c_str()},
        {"software sample", Stored(1, {{44, 1}, {120, 2}, {124, 2}}), 1, nullptr},
        {"limit equal to its pairs", Stored(1, {{120, 3}, {124, 3}}), 2, nullptr},
        {"limit 1", Stored(1, {{120, 0}, {124, 1}}), 2, nullptr},
        {"no pairs, no limit", Stored(1, {{120, 0}, {124, 0xFFFFFFFFu}}), 0, nullptr},
        {"two pairs, limit 4", Stored(1, {{120, 2}, {124, 4}}), 0, nullptr},
        {"multitrack", Stored(13, {{44, 0}}), 1, nullptr},
        {"streamed multitrack", Stored(13, {{44, 1}}), -2, streamed.c_str()},
        {"silence", Stored(15, {}), -2, ""},
    };
    // A fresh log per case keeps the count of one entry honest. A null report demands silence,
    // while an empty string still demands an entry, as the silence record gives.
    for (const Case& c : cases) {
        soundtest::ErrorLog log;
        EXPECT_EQ(SND_fn_lGetStreamMode(soundtest::AsStoredRes(c.stored)), c.kind) << c.what;
        if (c.report) {
            ASSERT_EQ(log.entries.size(), 1u) << c.what;
            EXPECT_TRUE(log.Has(SND_ERR_NO_HANDLER, c.report)) << c.what;
        } else {
            EXPECT_TRUE(log.entries.empty()) << c.what;
        }
    }
}

TEST(SubBlocks, OnlyKindTwoIsDataAndKindsAboveThreeHaveNoMemory) {
    soundtest::ErrorLog log;
    EXPECT_FALSE(SND_fn_bSubBlockIsData(0));
    EXPECT_FALSE(SND_fn_bSubBlockIsData(1));
    EXPECT_TRUE(SND_fn_bSubBlockIsData(2));
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(SND_fn_bSubBlockIsData(3));
    EXPECT_TRUE(log.Has(SND_ERR_MISUSE, "ERROR: Invalid SubBlock Id."));
    EXPECT_EQ(SND_fn_pAllocSubBlock(64, nullptr, 4), nullptr);
    EXPECT_EQ(SND_fn_pAllocSubBlock(64, nullptr, -1), nullptr);
    // Kind 3 gets memory here although the data query above reported it as invalid, so the two
    // calls draw their upper limit in different places.
    for (int32_t kind = 0; kind <= 3; ++kind) {
        void* block = SND_fn_pAllocSubBlock(64, nullptr, kind);
        EXPECT_NE(block, nullptr) << kind;
        SND_fn_vFreeSubBlock(block, kind);
    }
    EXPECT_EQ(SND_fn_ulReadSubBlock(-1, 16, nullptr, 0), 0u);
}

// Every kind from 0 to 3 copies at its first poll; a kind above 3 makes no
// transfer, and a handle that is not a transfer is refused.
TEST(SubBlocks, TransfersCopyAtTheirFirstPoll) {
    soundtest::ErrorLog log;
    std::vector<uint8_t> source(300);
    // The bytes run from 1 to 255, wrap to 0 and go on to 44, so neighbours differ and a shifted
    // copy can't pass for a right one.
    std::iota(source.begin(), source.end(), uint8_t{1});
    for (int32_t kind = 0; kind <= 3; ++kind) {
        std::vector<uint8_t> destination(300, 0);
        void* t = SND_fn_pCreateTransfer(source.data(), destination.data(), 300, kind);
        ASSERT_NE(t, nullptr) << kind;
        EXPECT_EQ(SND_fn_lPollTransfer(t), 3) << kind;
        EXPECT_EQ(destination, source) << kind;
    }
    // Overlapping bytes move as a whole.
    std::vector<uint8_t> bytes = source;
    // The destination starts 10 bytes inside the source range. A plain forward byte loop would
    // repeat the first 10 bytes over and over, which the compare with the untouched source would
    // catch.
    void* t = SND_fn_pCreateTransfer(bytes.data(), bytes.data() + 10, 200, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(SND_fn_lPollTransfer(t), 3);
    EXPECT_EQ(std::memcmp(bytes.data() + 10, source.data(), 200), 0);

    EXPECT_EQ(SND_fn_pCreateTransfer(source.data(), bytes.data(), 16, 4), nullptr);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(SND_fn_lPollTransfer(nullptr), 0);
    // A refused handle polls as 0, unlike the 3 of a finished copy. The log was still empty before
    // the null poll, so the count of two covers exactly these two polls.
    uint32_t not_a_transfer[4] = {0x12345678u, 1, 0, 0};
    EXPECT_EQ(SND_fn_lPollTransfer(not_a_transfer), 0);
    EXPECT_EQ(log.Count("Invalid sound transfer handle."), 2u);
}

}  // namespace
