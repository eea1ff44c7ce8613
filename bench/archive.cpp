// Speed-mode reading against bare decompression: every file of a compressed
// stream of 64 MB and more is read through LOA_FetchFile, and the same blocks
// are decompressed with lzo1x_decompress_safe into memory. Prints both rates
// (decoded bytes per second) and their ratio.

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "Extern/Base/common/src/base/streamreader.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "archive/ArchiveWriter.h"

namespace {

constexpr uint32_t kStreamKey = 0xFD000001u;
constexpr uint32_t kFileSize = 512 * 1024;
constexpr uint32_t kFiles = 130;  // 65 MB decoded

struct Data {
    std::filesystem::path folder;
    archive::Bytes stream;  // the stream file's blocks
    uint64_t decoded = 0;   // bytes of the decoded stream
};
Data g_data;

// Game-like contents: runs over a small alphabet, which LZO packs to about a third.
archive::Bytes FileContents(uint32_t seed) {
    // The seed fixes the contents, so the packed size is the same from run to run with the same
    // standard library generator. Prepare passes the file index, which makes the files differ from
    // each other.
    archive::Bytes b(kFileSize);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < b.size();) {
        size_t run = 1 + rng() % 24;
        uint8_t v = static_cast<uint8_t>(rng() % 40);
        // Within a run the bytes cycle through v, v + 1 and v + 2: a run of 5 from v = 7 gives 7,
        // 8, 9, 7, 8. The test on i cuts the last run at the end of the file.
        for (size_t j = 0; j < run && i < b.size(); ++j, ++i) b[i] = static_cast<uint8_t>(v + j % 3);
    }
    return b;
}

void Prepare() {
    std::random_device rd;
    // The random suffix keeps runs that happen at the same time from sharing a folder, which main
    // deletes at the end.
    g_data.folder = std::filesystem::temp_directory_path() / ("qar-bench-archive-" + std::to_string(rd()));
    std::filesystem::create_directories(g_data.folder);
    archive::StreamWriter stream;
    for (uint32_t i = 0; i < kFiles; ++i) stream.AddFile(0x1000 + i, FileContents(i));
    g_data.decoded = stream.decoded().size();
    g_data.stream = stream.Finish();
    archive::ArchiveWriter w;
    w.AddStream(kStreamKey, g_data.stream);
    // The archive has to be on disk before BIG_Open can open it, and the stream reader is created
    // before that call.
    w.Write((g_data.folder / "bench.bf").string());
    BIG_CreateStreamReader();
    BIG_Open((g_data.folder / "bench.bf").string().c_str());
    LOA_gb_DynamicLoading = 1;
}

void ReadThroughFetchFile(benchmark::State& state) {
    for (auto _ : state) {
        // Speed mode is opened and closed inside the loop, so each iteration starts again at the
        // first file and the cost of both calls is part of the rate.
        LOA_BeginSpeedMode(kStreamKey);
        LOA_SetAcceptAnyStreamKey(1);
        uint64_t bytes = 0;
        for (uint32_t i = 0; i < kFiles; ++i) {
            uint32_t length = 0;
            uint8_t* data = LOA_FetchFile(&length);
            benchmark::DoNotOptimize(data);
            // The returned length leaves out 12 bytes for each file that the decoded stream does
            // contain. Over 130 files that is 1560 bytes, without which the check below would
            // fail.
            bytes += length + 12;
        }
        LOA_EndSpeedMode();
        if (bytes != g_data.decoded) state.SkipWithError("the stream lost bytes");
    }
    // The rate counts decoded bytes, not packed ones. DecompressBlocks does the same, which makes
    // the two rates comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_data.decoded));
}

void DecompressBlocks(benchmark::State& state) {
    // Holds one block and is overwritten by the next, so the loop measures decompression without
    // the cost of a growing output.
    static uint8_t out[archive::kBlockSize];
    for (auto _ : state) {
        const uint8_t* p = g_data.stream.data();
        const uint8_t* end = p + g_data.stream.size();
        uint64_t bytes = 0;
        // A block is a 4-byte unpacked size, a 4-byte packed size and then the data. An unpacked
        // size of zero stands alone with nothing after it, so just its 4 bytes are skipped.
        while (end - p >= 4) {
            uint32_t unpacked, packed;
            std::memcpy(&unpacked, p, 4);
            if (unpacked == 0) {
                p += 4;
                continue;
            }
            std::memcpy(&packed, p + 4, 4);
            // The packed size shares its field with a flag, which must be cleared before the value
            // serves as a length and as the step to the next block.
            packed &= ~archive::kDoublePacked;
            // Only a block that got smaller is compressed: 400 packed for 1000 unpacked is
            // decompressed, while 1000 for 1000 is stored as it is and copied.
            if (packed < unpacked) {
                // On entry this is the room in the buffer, and the call replaces it with the
                // number of bytes written. It must be set anew for each block.
                lzo_uint length = sizeof out;
                lzo1x_decompress_safe(p + 8, packed, out, &length, nullptr);
                bytes += length;
            } else {
                std::memcpy(out, p + 8, unpacked);
                bytes += unpacked;
            }
            benchmark::DoNotOptimize(out);
            p += 8 + packed;
        }
        if (bytes != g_data.decoded) state.SkipWithError("the blocks lost bytes");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_data.decoded));
}

// The minimum time becomes part of the reported name, as in "/min_time:2.000". The lookups in main
// spell that suffix out, so change them together with this value.
BENCHMARK(ReadThroughFetchFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DecompressBlocks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's rate for the ratio printed at the end.
class RateReporter : public benchmark::ConsoleReporter {
public:
    RateReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates[r.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Prepare();
    std::printf("stream: %u files, %.1f MB decoded, %.1f MB packed\n", kFiles,
                static_cast<double>(g_data.decoded) / 1e6,
                static_cast<double>(g_data.stream.size()) / 1e6);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looking up an absent name yields 0, so a benchmark that was filtered out fails the test
    // below and no ratio is printed.
    double fetch = reporter.rates["ReadThroughFetchFile/min_time:2.000"];
    double plain = reporter.rates["DecompressBlocks/min_time:2.000"];
    if (fetch > 0 && plain > 0) {
        std::printf("LOA_FetchFile: %.1f MB/s, lzo1x_decompress_safe: %.1f MB/s, ratio %.3f\n",
                    fetch / 1e6, plain / 1e6, fetch / plain);
    }
    // The archive is closed before its folder is removed, since Windows does not delete a file
    // that is open in the usual way. The error code overload keeps a failed removal from throwing.
    BIG_Close();
    LOA_InitKeyIndexTable(0);
    std::error_code ec;
    std::filesystem::remove_all(g_data.folder, ec);
    benchmark::Shutdown();
    return 0;
}
