/*
 * Feeds hand-built bytes to the two readers of input data and checks what survives:
 * PC_ReadGamepadDescs for a plain run of fixed-size gamepad records, and PC_ReadInputChunk for a
 * versioned body of bindings followed by a sensitivity. The qartools writers build well-formed
 * data, which the tests then lengthen, cut or replace to reach the limits. The last test also
 * checks the log text the chunk reader produces, sent to a temporary file through an environment
 * variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DataPackWriter.h"
#include "PCShell/PCchunks.h"
#include "PCShell/PCinputdata.h"
#include "ProfileWriter.h"
#include "fixtures/TestSupport.h"

using qartools::Bytes;

TEST(Gamepads, RecordsInFileOrderAndATrailingPartIgnored) {
    PCGamepadDesc a{0x045E, 0x028E, 0.5f, {}};
    PCGamepadDesc b{0x054C, 0x05C4, 1.25f, {}};
    // Controls count up from 0 in a and down from 0xFF in b, so a record read from a wrong offset
    // shows up in the values checked below.
    for (int i = 0; i < 23; ++i) {
        a.auc_Controls[i] = static_cast<uint8_t>(i);
        b.auc_Controls[i] = static_cast<uint8_t>(0xFF - i);
    }
    Bytes file = qartools::BuildGamepads({a, b});
    // A record takes 31 bytes, 2 + 2 for the ids, 4 for the scale and 23 for the controls, and no
    // file header precedes the first one.
    ASSERT_EQ(file.size(), 62u);
    file.insert(file.end(), 30, 0x77);  // one byte short of a third record
    auto records = PC_ReadGamepadDescs(file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].uw_VendorId, 0x045E);
    EXPECT_EQ(records[0].uw_ProductId, 0x028E);
    EXPECT_FLOAT_EQ(records[0].f_Scale, 0.5f);
    EXPECT_EQ(records[0].auc_Controls[22], 22);
    EXPECT_EQ(records[1].uw_VendorId, 0x054C);
    EXPECT_FLOAT_EQ(records[1].f_Scale, 1.25f);
    EXPECT_EQ(records[1].auc_Controls[0], 0xFF);
    EXPECT_TRUE(PC_ReadGamepadDescs(file.data(), 30).empty());
    EXPECT_TRUE(PC_ReadGamepadDescs(nullptr, 0).empty());
}

TEST(InputChunk, CountsAreCheckedAndBindingsOutsideTheTableDropped) {
    // Actions 0 to 45 and slots 0 to 2 are inside the table. Action 46, slot 3 and action 255 fall
    // outside, so two of the five records are kept and the last one becomes out[1].
    std::vector<PCInputBindingRecord> records = {
        {0, 0, 0, 0, 0, 57}, {46, 0, 0, 0, 0, 30}, {45, 3, 0, 0, 0, 42}, {255, 2, 2, 1, 2, 3},
        {45, 2, 2, 0x1234, 0x5678, 9}};
    Bytes whole = qartools::InputChunkBody(records, 0.5f);
    // Cutting 2 bytes leaves half of the 4-byte sensitivity. The four billion case has the
    // accepted version 256 (bytes 0, 1) but only four bytes after its count, so the count must be
    // held against the bytes left before it is used as a size.
    struct Case {
        const char* what;
        Bytes body;
        PCInputChunkResult result;
        size_t kept;
    } cases[] = {
        {"whole", whole, PCInputChunkResult::Ok, 2},
        {"version 257", qartools::InputChunkBody(records, 0.5f, 257),
         PCInputChunkResult::UnknownVersion, 0},
        {"no sensitivity", Bytes(whole.begin(), whole.end() - 2),
         PCInputChunkResult::Unreadable, 0},
        {"count of four billion", Bytes{0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         PCInputChunkResult::Unreadable, 0},
        {"empty", Bytes{}, PCInputChunkResult::Unreadable, 0},
    };
    for (const Case& c : cases) {
        ScopedReadBuffer r;
        r.Assign(c.body.data(), static_cast<uint32_t>(c.body.size()));
        uint16_t version;
        std::vector<PCInputBindingRecord> out;
        float sensitivity = 0;
        EXPECT_EQ(PC_ReadInputChunk(r, version, out, sensitivity), c.result) << c.what;
        if (c.result == PCInputChunkResult::Ok) {
            ASSERT_EQ(out.size(), c.kept);
            EXPECT_EQ(out[1].uc_Action, 45);
            EXPECT_EQ(out[1].uw_VendorId, 0x1234);
            EXPECT_EQ(out[1].uc_Control, 9);
            EXPECT_FLOAT_EQ(sensitivity, 0.5f);
        }
    }
}

TEST(InputChunk, BindingsOutsideTheTableAreNamedOnceThenCounted) {
    // A chunk full of bad bindings must not flood the log: 1000 of them give two lines, the first
    // binding by name and the other 999 as a number.
    std::vector<PCInputBindingRecord> records(1000, PCInputBindingRecord{200, 0, 0, 0, 0, 1});
    records.push_back({0, 0, 0, 0, 0, 57});
    Bytes body = qartools::InputChunkBody(records, 0.5f);
    testsupport::TempDir dir;
    const std::string log = dir / "debug.log";
    setenv("QAR_DEBUG_LOG", log.c_str(), 1);
    ScopedReadBuffer buffer;
    buffer.Assign(body.data(), static_cast<uint32_t>(body.size()));
    uint16_t version;
    std::vector<PCInputBindingRecord> kept;
    float sensitivity;
    EXPECT_EQ(PC_ReadInputChunk(buffer, version, kept, sensitivity), PCInputChunkResult::Ok);
    // Cleared before the checks, so later tests in the same process do not log into this temporary
    // folder.
    unsetenv("QAR_DEBUG_LOG");
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(dir.Read("debug.log"),
              "[Warning] InputManagerPC::LoadData() - Binding of action 200 slot 0 is outside the binding table\n"
              "[Warning] InputManagerPC::LoadData() - 999 more bindings are outside the binding table\n");
}
