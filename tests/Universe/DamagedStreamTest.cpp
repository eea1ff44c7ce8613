// A world list whose world stream is damaged stops the game with the
// stream's fatal message and status -1, and nothing else: while the game
// loads, the loading-screen movie, the sound renderer, the file requests and
// the graphics driver run threads of their own, and the exit handlers that
// free the engine's memory would pull it from under them (a use after free
// or a double free instead of the message's clean end).

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "UniverseFixture.h"

namespace universetest {
namespace {

constexpr uint32_t kList = 0x00B00021u, kWorld = 0x00C50031u;
constexpr uint32_t kObjects[] = {0x00D00041u, 0x00D00042u, 0x00D00043u};
constexpr uint32_t kMissing = 0x00D000FFu;  // in no stream
// What an exit handler that runs leaves as the status.
constexpr int kHandlersRan = 3;

enum class Damage { None, CutStream, FileLength, GaoVersion, MissingReference, FlippedPackedByte };

struct Case {
    const char* name;
    Damage damage;
    uint32_t value;       // cut length, length word, or byte offset
    const char* message;  // the start of what the box shows
};

class DamagedStream : public UniverseTest {
protected:
    // The list's stream and its world's stream: the world, its object list
    // and three objects, the third hanging under the first (or, damaged,
    // under an object the stream lacks); the damage is applied to the
    // middle object's stream file or to the packed stream.
    void Build(const Case& c) {
        Add(kList, universetools::BuildWol({World(kWorld)}));
        archive::StreamWriter list_stream;
        list_stream.AddFile(kList, universetools::BuildWol({World(kWorld)}));
        streams_[0xFF000000u | LOA_GetBinKeyIndex(kList)] = list_stream.Finish();

        worldtools::WowDesc wow;
        wow.objectCount = static_cast<uint32_t>(std::size(kObjects));
        wow.objectListKey = kWorld + 0x10;
        Add(kWorld, worldtools::BuildWow(wow));
        archive::StreamWriter stream;
        stream.AddFile(kWorld, worldtools::BuildWow(wow, worldtools::Form::Stream));
        stream.AddFile(kWorld + 0x10, worldtools::BuildObjectList(Keys(std::begin(kObjects), std::end(kObjects)),
                                                                  worldtools::Form::Stream));
        for (uint32_t key : kObjects) {
            worldtools::GaoDesc d;
            d.identity = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject |
                         OBJ_C_IdentityFlag_Hierarchy;
            if (key == kObjects[2]) d.fatherKey = c.damage == Damage::MissingReference ? kMissing : kObjects[0];
            Bytes gao = worldtools::BuildGao(d, worldtools::Form::Stream);
            uint32_t length = static_cast<uint32_t>(gao.size());
            if (key == kObjects[1]) {
                if (c.damage == Damage::FileLength) length = c.value;
                if (c.damage == Damage::GaoVersion) gao[4] = 11;
            }
            Bytes header(12, 0);
            std::memcpy(header.data(), &length, 4);
            std::memcpy(header.data() + 8, &key, 4);
            stream.AddBytes(header);
            stream.AddBytes(gao);
        }
        Bytes packed = stream.Finish();
        if (c.damage == Damage::CutStream) packed.resize(c.value);
        // Past the block's two header words: the packed data itself.
        if (c.damage == Damage::FlippedPackedByte) packed.at(8 + c.value) ^= 0xFF;
        streams_[0xFF000000u | LOA_GetBinKeyIndex(kWorld)] = packed;
    }

    // The first list loaded as the universe's script asks for it, with the
    // game's own fatal stop.
    void LoadFirstList() {
        Open();
        BIG_SetFailureHandler(nullptr);
        LOA_gb_DynamicLoading = 1;
        WOR_LoadUniverse(kUniverseKey);
        std::atexit([] { std::_Exit(kHandlersRan); });
        WOR_LoadWorldList(kList, 0);
    }
};

TEST_F(DamagedStream, TheIntactStreamLoadsItsWorld) {
    Build({"intact", Damage::None, 0, ""});
    Open();
    LOA_gb_DynamicLoading = 1;
    WOR_LoadUniverse(kUniverseKey);
    WOR_LoadWorldList(kList, 0);
    WOR_tdst_World* w = WOR_pst_GetLoadedWorld(kWorld);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Objects(w->st_AllWorldObjects).size(), std::size(kObjects));
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(Loaded(kObjects[2]));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->pst_Father, Loaded(kObjects[0]));
}

TEST_F(DamagedStream, ADamagedStreamEndsWithItsMessageAndStatusMinusOneOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("QAR_HEADLESS", "1", 1);
    const Case cases[] = {
        {"cut inside its first block's header", Damage::CutStream, 6, "Reached End Of Stream"},
        {"cut inside its packed data", Damage::CutStream, 60, "Reached End Of Stream"},
        {"file longer than the decode buffer", Damage::FileLength, 5000000,
         "Decompression Buffer not big enough. Need 5000000 bytes"},
        {"file running past the stream's end", Damage::FileLength, 2000, "Reached End Of Stream"},
        {"object of a newer format", Damage::GaoVersion, 0,
         "The gao file format is newer than supported by this version of the editor"},
        {"reference to a file the stream lacks", Damage::MissingReference, 0,
         "Reached End Of Stream. Looks like a key\\[00d000ff\\]"},
        {"packed byte flipped", Damage::FlippedPackedByte, 0, "Decode error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c);
        EXPECT_EXIT(LoadFirstList(), testing::ExitedWithCode(255), std::string("Error detected: \n?") + c.message);
        files_.clear();
        streams_.clear();
    }
}

}  // namespace
}  // namespace universetest
