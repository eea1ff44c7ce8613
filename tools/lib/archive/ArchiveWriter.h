#pragma once
// Writers of the engine archive: the 44-byte header, FAT descriptors, file
// tables and length-prefixed files, redirect tables, and compressed streams
// of LZO1X blocks with their entries in the stream size table. Used by the
// `bigfile` tool, the tests and the sample data builders.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace archive {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kBlockSize = 131072;
constexpr uint32_t kStreamSizeTableKey = 0x0D00C9B6u;
constexpr uint32_t kEmptyKey = 0xFFFFFFFFu;
constexpr uint32_t kRedirectFlag = 0x80000000u;
constexpr uint32_t kDoublePacked = 0x80000000u;

enum class Compression {
    Fast,   // lzo1x_1_compress
    Best,   // lzo1x_999_compress
    Store,  // every block stored (packed size = unpacked size)
};

struct StreamOptions {
    Compression compression = Compression::Fast;
    // Packs a block a second time where that makes it smaller still.
    bool packed_twice = false;
    // Plain 131,072-byte blocks without headers (the stored streams of keys
    // 0xFF4xxxxx, which the reader refuses).
    bool raw_blocks = false;
    // Ends the stream with a filler word, so that a reader without a size
    // table entry (which stops 4 bytes short of the data) still gets every block.
    bool trailing_filler = true;
    // Bytes counted in a compressed block's packed size behind the end of its
    // LZO data (as some packers leave them).
    uint32_t packed_padding = 0;
};

// Encodes one block of at most kBlockSize bytes: {U, packed word, data}.
Bytes EncodeBlock(std::span<const uint8_t> data, const StreamOptions& options);

// Builds the data of a stream file: the decoded stream is a run of stream
// files {u32 length, u32 0, u32 key, data}, cut into blocks of kBlockSize.
class StreamWriter {
public:
    explicit StreamWriter(StreamOptions options = {}) : options_(options) {}
    void AddFile(uint32_t key, std::span<const uint8_t> data);
    // Raw bytes of the decoded stream.
    void AddBytes(std::span<const uint8_t> bytes);
    // Ends the current block here; the next bytes start a new one.
    void EndBlock();
    // Ends the current block and writes a 4-byte filler word.
    void AddFiller();
    // The stream file's data (the archive adds the length word).
    Bytes Finish();
    const Bytes& decoded() const { return decoded_; }

private:
    StreamOptions options_;
    Bytes pending_;
    Bytes encoded_;
    Bytes decoded_;
};

struct ArchiveOptions {
    uint32_t universe_key = 0;       // header word 10
    uint32_t descriptor_size = 1000; // entries per FAT descriptor
    // jumps[i]: descriptor i + 1 does not follow descriptor i directly but lies
    // 24 bytes further on, reached through ul_NextPosFat.
    std::vector<bool> jumps = {};
};

class ArchiveWriter {
public:
    explicit ArchiveWriter(ArchiveOptions options = {}) : options_(std::move(options)) {}
    void AddFile(uint32_t key, Bytes data);
    // A redirect table naming the keys in order.
    void AddRedirect(uint32_t key, const std::vector<uint32_t>& keys);
    // A file whose length word is written as given (damaged archives).
    void AddRawFile(uint32_t key, uint32_t length_word, Bytes data);
    // A file-table entry with the empty key.
    void AddEmptyEntry();
    // A stream file; its total size (length word included) goes into the
    // stream size table unless enter_size is false.
    void AddStream(uint32_t stream_key, Bytes data, bool enter_size = true);
    bool Has(uint32_t key) const;
    Bytes Build() const;
    // Throws std::runtime_error when the file cannot be written.
    void Write(const std::string& path) const;

private:
    struct Entry {
        uint32_t key;
        uint32_t length_word;
        Bytes data;
    };
    ArchiveOptions options_;
    std::vector<Entry> entries_;
    std::vector<std::pair<uint32_t, uint32_t>> stream_sizes_;
};

}  // namespace archive
